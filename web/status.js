// The page's words when the game cannot run: WebGL missing, the game's data or program not downloaded whole
// (with a button that loads the page again), or the game stopped; said over the picture's place, with
// the touch controls hidden. And the loading bar: the bytes of the download received and in all, then
// the offline copy's install (web/sw.js), at the picture's foot once the game runs. Loaded after the
// page's Module and before game.js; once one of the words is said, nothing clears it.
(function () {
  var line = document.getElementById('status');
  var loading = document.getElementById('loading');
  var said = false;

  function umbraSay(text, reload) {
    if (said) return;
    said = true;
    Module.umbraStopped = text;
    document.documentElement.classList.add('stopped');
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
    if (window.umbraStop) window.umbraStop.abort();  // and its files are of no use here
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

  // ---- the loading bar ----

  function kb(n) {
    return Math.round(n / 1024) + ' KB';
  }

  // One line and its bar: `total` 0 while it is not known (no bar then).
  function show(words, bar, text, done, total) {
    var label = document.getElementById(words), box = document.getElementById(bar);
    label.hidden = false;
    label.textContent = text + ': ' + kb(done) + (total ? ' of ' + kb(total) : '');
    box.hidden = !total;
    box.firstChild.style.width = (total ? Math.min(100, 100 * done / total) : 0) + '%';
  }

  function hide(words, bar) {
    document.getElementById(words).hidden = document.getElementById(bar).hidden = true;
  }

  var saving = null;  // [bytes saved, bytes in all] while the offline copy's install runs

  function progress() {
    var downloading = !Module.umbraStarted;
    if (downloading && window.umbraBytes) {
      var done = 0, total = 0, known = true;
      for (var file in window.umbraBytes) {
        var got = window.umbraBytes[file];
        done += got[0];
        total += got[1];
        known = known && got[1] > 0;
      }
      show('downloaded', 'downloadbar', 'Downloading the game', done, known ? total : 0);
      if (known && done >= total) document.getElementById('downloaded').textContent = 'Starting the game…';
    }
    if (!downloading) hide('downloaded', 'downloadbar');
    if (saving) show('saved', 'savebar', 'Saving it for offline play', saving[0], saving[1]);
    else hide('saved', 'savebar');
    loading.classList.toggle('foot', !downloading);
    loading.style.display = downloading || saving ? '' : 'none';
  }
  window.umbraProgress = progress;

  var started = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    if (started) started();
    progress();
  };

  if (navigator.serviceWorker) {
    navigator.serviceWorker.startMessages();
    navigator.serviceWorker.addEventListener('message', function (e) {
      if (!e.data || !('umbraSaved' in e.data)) return;
      var got = e.data.umbraSaved;
      if (!got) console.log('status.js: No offline copy: ' + e.data.why);
      saving = got && got[0] < got[1] ? got : null;
      progress();
    });
  }
})();
