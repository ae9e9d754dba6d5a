// The browser's print dialog, as far as the page can tell, for evaluateOnNewDocument: every
// print call of the page and of its frames is kept in the page (window.korvaPrinted, the text
// of the frame's report) instead of opening the dialog, and, as the dialog does, takes the
// focus out of the page's document.
export function catchPrintCalls() {
    window.korvaPrinted = [];
    const frameWindow =
        Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, 'contentWindow');
    Object.defineProperty(HTMLIFrameElement.prototype, 'contentWindow', {
        configurable: true,
        get() {
            const win = frameWindow.get.call(this);
            if (win && !win.korvaCaught) {
                win.korvaCaught = true;
                win.print = () => {
                    document.activeElement?.blur();
                    window.korvaPrinted.push(win.document.querySelector('pre').textContent);
                };
            }
            return win;
        },
    });
    window.print = () => window.korvaPrinted.push(null);
}
