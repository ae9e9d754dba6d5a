/* The honest floor under a long report: as many bytes as a file already written (FILE) holds,
 * written to OUT by the kernel path korvascr takes for korva.prn and by nothing else. The
 * whole size is taken on the disk before the first write (room past the end, the file's size
 * left to the writes, as korvascr takes it), and the bytes go in write() calls of 256 KiB from
 * one piece filled and touched beforehand, so that what is timed is the kernel's part alone.
 * A small static C program, so that starting it costs no dynamic loader and no C++ runtime:
 * timed from outside as a whole process, as the programs are, it is the least any writer of
 * that file in that folder can take.
 *
 * usage: korva_bench_floor FILE OUT */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { piece_size = 256 * 1024 };

static char piece[piece_size];

static int fail(const char* what, const char* file) {
    fprintf(stderr, "korva_bench_floor: %s %s: %s\n", what, file, strerror(errno));
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: korva_bench_floor FILE OUT\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY);
    struct stat info;
    if (in < 0 || fstat(in, &info) != 0)
        return fail("cannot open", argv[1]);
    const ssize_t got = read(in, piece, sizeof piece);
    close(in);
    if (got <= 0)
        return fail("cannot read", argv[1]);
    /* A short file repeats its bytes through the piece; every page of it is touched. */
    for (size_t at = (size_t)got; at < sizeof piece; at += (size_t)got)
        memcpy(piece + at, piece,
               sizeof piece - at < (size_t)got ? sizeof piece - at : (size_t)got);

    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return fail("cannot create", argv[2]);
    const off_t size = info.st_size;
    int taken;
    do {
        taken = fallocate(out, FALLOC_FL_KEEP_SIZE, 0, size);
    } while (taken != 0 && errno == EINTR);
    /* A file system that takes no room ahead is written all the same. */
    for (off_t at = 0; at < size;) {
        const size_t length = size - at < piece_size ? (size_t)(size - at) : piece_size;
        const ssize_t written = write(out, piece, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return fail("cannot write", argv[2]);
        at += written;
    }
    if (close(out) != 0)
        return fail("cannot write", argv[2]);
    return 0;
}
