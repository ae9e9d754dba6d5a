// korva, the plain edition, in the page.
#include "plain/plain.h"
#include "console/web_host.h"

int main() {
    return korva::web::korva_run_web_session(
        [](korva::console::Console& c) { korva::plain::run_shell(c); }, nullptr);
}
