// Compiles screen files into C++ at build time: each file is parsed here, with the driver's own
// parser, and the screens are written out as ready cells, so a program starts with its screens
// in place instead of parsing their text (UTF-8 rows, colour keys) before its first frame. A
// malformed file fails the build with the parser's message, its file name and line.
//
// usage: korva_screen_compiler OUTPUT.cpp FUNCTION SCREEN_FILE...
//   OUTPUT.cpp defines  korva::console::ScreenSet korva::screen_files::FUNCTION()
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "console/screen_driver.h"

namespace {

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korva_screen_compiler OUTPUT.cpp FUNCTION SCREEN_FILE...\n");
        return 2;
    }
    const std::string output = argv[1];
    const std::string function = argv[2];
    korva::console::ScreenSet set;
    try {
        for (int i = 3; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "korva_screen_compiler: cannot read %s\n", argv[i]);
                return 1;
            }
            const std::string contents{std::istreambuf_iterator<char>(in),
                                       std::istreambuf_iterator<char>()};
            set.add_file(file_name_of(argv[i]), contents);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korva_screen_compiler: %s\n", error.what());
        return 1;
    }

    std::ostringstream body;
    body << "// Generated from screen files by korva_screen_compiler; do not edit.\n"
            "#include \"console/screen_driver.h\"\n\n"
            "namespace korva::screen_files {\nnamespace {\n\n"
            "using console::Cell;\n\n";
    std::ostringstream adds;
    int index = 0;
    for (const std::string& name : set.names()) {
        const korva::console::StoredScreen& screen = *set.find(name);
        body << "const Cell cells_" << index << "[] = {";
        for (std::size_t k = 0; k < screen.cells.size(); ++k) {
            body << (k % 12 == 0 ? "\n    " : " ") << "{" << int{screen.cells[k].glyph} << ", "
                 << int{screen.cells[k].attribute} << "},";
        }
        body << "\n};\n\n";
        adds << "    set.add({\"" << name << "\", " << screen.top << ", " << screen.left << ", "
             << screen.height << ", " << screen.width << ", {std::begin(cells_" << index
             << "), std::end(cells_" << index << ")}});\n";
        ++index;
    }
    body << "}  // namespace\n\n"
         << "console::ScreenSet " << function << "() {\n"
         << "    console::ScreenSet set;\n"
         << adds.str() << "    return set;\n}\n\n}  // namespace korva::screen_files\n";

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << body.str();
    out.close();
    if (!out) {
        std::fprintf(stderr, "korva_screen_compiler: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
