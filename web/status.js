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

  function hasWebGL() {
    try {
      var c = document.createElement('canvas');
      return !!(window.WebGLRenderingContext && (c.getContext('webgl') || c.getContext('experimental-webgl')));
    } catch (e) {
      return false;
    }
  }
  if (!hasWebGL()) {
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
