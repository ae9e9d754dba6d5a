// The page's first step, run as soon as this small script arrives, while the terminal's much
// larger script is still on its way: the edition's program is fetched and compiled and its
// glue loaded, so that by the time the page has set the terminal up the module is ready and
// the program can start in that same task, its title screen written before the browser draws
// the page for the first time after it. The program starts once the module is compiled, its
// glue has asked for the instance, and the page has called korvaStart.run(); whichever of the
// three comes last starts it. The two scripts may arrive in either order.
'use strict';

(function() {
// The edition from the address, as the page reads it: ?edition=screen, or else the plain one.
const program =
    new URLSearchParams(window.location.search).get('edition') === 'screen' ? 'korvascr' : 'korva';

function setStatus(text) {
    const line = document.getElementById('status');
    if (line) {
        line.textContent = text;
    }
}

let module = null;  // the compiled program
let glue = null;    // what the glue gave for the instance it waits for
let pageReady = false;
let failed = false;

// Offline, an edition the browser has not kept yet cannot load; that is said, with what to do.
function notLoaded(why) {
    setStatus('Korva could not be loaded (' + why + '). Offline, an edition opens once it has ' +
              'been opened online.');
}

function fail(failure) {
    failed = true;
    notLoaded(failure.message);
}

function start() {
    if (failed || !module || !glue || !pageReady) {
        return;
    }
    const {imports, done} = glue;
    glue = null;
    window.Module.korvaPage = window.korvaPage;
    let instance;
    try {
        // The module is compiled already, so making the instance is quick and can be done
        // here and now rather than in a task of its own, after which the browser would draw
        // the empty terminal first.
        instance = new WebAssembly.Instance(module, imports);
    } catch (failure) {
        fail(failure);
        return;
    }
    done(instance, module);
}

WebAssembly.compileStreaming(fetch(program + '.wasm')).then((compiled) => {
    module = compiled;
    start();
}, fail);

window.Module = {
    print: (text) => console.log(text),
    printErr: (text) => console.error(text),
    onAbort: (what) => setStatus('Korva could not run here: ' + what),
    instantiateWasm(imports, done) {
        glue = {imports, done};
        start();
        return {};
    },
};

window.korvaStart = {
    // Called by the page once everything the program calls is in place.
    run() {
        pageReady = true;
        start();
    },
};

const script = document.createElement('script');
script.src = program + '.js';
script.onerror = () => notLoaded('its script did not come');
document.head.appendChild(script);

// The page got here first and is waiting.
if (window.korvaPageWaits) {
    window.korvaStart.run();
}
})();
