// korva, the plain edition, in the page.
#include "console/web_host.h"
#include "plain/plain.h"

int main() {
    return korva::web::korva_run_web_session(
        [](korva::console::Console& c) { korva::plain::run_shell(c); }, nullptr);
}
