// The page's words when the game cannot run: WebGL missing, the game's data or program not downloaded whole
// (with a button that loads the page again), or the game stopped. Loaded after the page's Module and
// before game.js; once one of these is said, the runtime's own status updates do not clear it.
(function () {
  var line = document.getElementById('status');
  var said = false;

  function umbraSay(text, reload) {
    if (said) return;
    said = true;
    Module.umbraStopped = text;
    line.textContent = text;
    if (reload) {
      var button = document.createElement('button');
      button.id = 'reload';
      button.textContent = 'Reload';
      button.onclick = function () { location.reload(); };
      line.appendChild(document.createElement('br'));
      line.appendChild(button);
    }
    line.style.display = '';
  }
  Module.umbraSay = umbraSay;

  var setStatus = Module.setStatus;
  Module.setStatus = function (text) { if (!said) setStatus(text); };

  // The game's own WebGL context, made here at once rather than by the game once it has started:
  // a browser's first context can take most of a second to make, and so it is made while the
  // program and the data still download and compile. The attributes are the ones the game asks SDL
  // for (colour with alpha, depth, stencil, no multisampling). Its absence says WebGL is missing.
  function makeContext() {
    var attributes = {alpha: true, depth: true, stencil: true, antialias: false};
    try {
      var canvas = Module.canvas;
      return canvas.getContext('webgl', attributes) || canvas.getContext('experimental-webgl', attributes);
    } catch (e) {
      return null;
    }
  }
  Module.preinitializedWebGLContext = window.WebGLRenderingContext ? makeContext() : null;
  performance.mark('umbra: context made');
  if (!Module.preinitializedWebGLContext) {
    umbraSay('The game needs WebGL, which this browser lacks or has turned off. ' +
             'Turn on hardware acceleration (or WebGL) in its settings, or try another browser.');
  }

  // The program and the data package, as web/pre.js fetches and unpacks them: missing, or cut short
  // (their gzip ends early). main() does not start on broken files.
  Module.umbraCannotLoad = function (file, why, cut) {
    if (cut) {
      umbraSay('The game\'s ' + (file === 'game.pack' ? 'data' : 'program') + ' (' + file + ') arrived cut ' +
               'short. Reload the page to download it again.', true);
    } else {
      umbraSay('The game could not be downloaded (' + file + ': ' + why + '). Check the connection and ' +
               'reload the page.', true);
    }
  };

  function stopped(what) {
    what = String(what || '');
    if (/game\.pack|game\.wasm|NetworkError|fetch|Not Found/i.test(what)) {
      umbraSay('The game could not be downloaded (' + what.replace(/^Uncaught (Error: )?/, '') +
               '). Check the connection and reload the page.', true);
    } else {
      umbraSay('The game stopped; see the console.');
    }
  }
  Module.onAbort = stopped;
  window.onerror = function (message) { stopped(message); };
})();
