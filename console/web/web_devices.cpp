// The page's report devices. A print job is kept whole until it is finished, as the spooler's
// is, so a report that is dropped half way (Ctrl-C) prints nothing. A file's device text goes
// to the page in pieces as the report is written, so a long schedule does not sit in the
// program's memory twice; the page holds the pieces until the file is finished, and drops them
// if it never is. Each piece is handed over as a view of the program's memory, which the page
// copies before the call returns, and all but the last are of one size, which the page's
// buffers for them are made for.
#include "console/web_devices.h"

#include <emscripten.h>

#include <memory>
#include <string>

namespace korva::web {
namespace {

// clang-format off
EM_JS(void, page_print, (const char* text, int size), {
    Module.korvaPage.print(HEAPU8.slice(text, text + size));
});

EM_JS(void, page_file_begin, (const char* name, int size), {
    Module.korvaPage.fileBegin(UTF8ToString(name, size));
});

EM_JS(void, page_file_part, (const char* data, int size), {
    Module.korvaPage.filePart(HEAPU8.subarray(data, data + size));
});

EM_JS(void, page_file_end, (int complete), {
    Module.korvaPage.fileEnd(complete !== 0);
});
// clang-format on

constexpr std::size_t file_piece_size = 1 << 20;

// Collected as device text, which the channel forms as the report is written, as for the
// spooler: the frame gets the bytes a printer would.
class PrintJob : public console::ReportJob {
  public:
    std::string write(std::string_view report) override {
        job_ += report;
        return {};
    }
    bool takes_device_text() const override { return true; }

    std::string finish() override {
        page_print(job_.data(), static_cast<int>(job_.size()));
        return {};
    }

    std::string replay(const std::function<void(std::string_view)>& show) const override {
        console::ReportTextDecoder decoder;
        show(decoder.feed(job_));
        show(decoder.finish());
        return {};
    }

  private:
    std::string job_;
};

class DownloadFile : public console::ReportJob {
  public:
    explicit DownloadFile(std::string_view name) : name_(name) {
        page_file_begin(name.data(), static_cast<int>(name.size()));
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    // Unfinished (the session was interrupted): nothing is offered.
    ~DownloadFile() override {
        if (!finished_) {
            page_file_end(0);
        }
    }

    // The channel forms the device text as the report is written.
    std::string write(std::string_view report) override {
        pending_ += report;
        std::size_t sent = 0;
        for (; pending_.size() - sent >= file_piece_size; sent += file_piece_size) {
            page_file_part(pending_.data() + sent, static_cast<int>(file_piece_size));
        }
        pending_.erase(0, sent);
        return {};
    }
    bool takes_device_text() const override { return true; }
    std::string place() const override { return "the download " + name_; }

    std::string finish() override {
        send();
        finished_ = true;
        page_file_end(1);
        return {};
    }

  private:
    void send() {
        if (!pending_.empty()) {
            page_file_part(pending_.data(), static_cast<int>(pending_.size()));
            pending_.clear();
        }
    }

    std::string name_;
    std::string pending_;
    bool finished_ = false;
};

}  // namespace

console::ReportDevice::Opened PrintFrame::open(std::string_view name) {
    (void)name;
    Opened opened;
    opened.job = std::make_unique<PrintJob>();
    return opened;
}

console::ReportDevice::Opened Downloads::open(std::string_view name) {
    Opened opened;
    opened.job = std::make_unique<DownloadFile>(name);
    return opened;
}

}  // namespace korva::web
