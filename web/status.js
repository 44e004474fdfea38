// The page's words when the game cannot run: WebGL missing, the game's data not downloaded whole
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

  // The size game.data must have, as its loader knows it; the loader then fetches it as usual.
  Module.getPreloadedPackage = function (name, size) {
    Module.umbraDataSize = size;
    return null;
  };
  var started = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    var got = Module.dataFileDownloads && Module.dataFileDownloads['game.data'];
    if (got && Module.umbraDataSize && got.loaded < Module.umbraDataSize) {
      umbraSay('The game\'s data (game.data) arrived cut short: ' + got.loaded + ' of ' +
               Module.umbraDataSize + ' bytes. Reload the page to download it again.', true);
      throw new Error('game.data cut short');  // main() does not start on broken files
    }
    if (started) started();
  };

  function stopped(what) {
    what = String(what || '');
    if (/game\.data|game\.wasm|NetworkError|fetch|Not Found/i.test(what)) {
      umbraSay('The game could not be downloaded (' + what.replace(/^Uncaught (Error: )?/, '') +
               '). Check the connection and reload the page.', true);
    } else {
      umbraSay('The game stopped; see the console.');
    }
  }
  Module.onAbort = stopped;
  window.onerror = function (message) { stopped(message); };
})();
