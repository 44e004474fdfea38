// Runs inside the game's module before main(): the data folder unpacked from its package, the save
// folder in IndexedDB, the progress read back from it, the sound started on the first key press or
// touch, the page's benchmark level, and a level that came with the address (#play=).
Module.preRun = Module.preRun || [];

// game.pack (web/pack.py): gzip of, for each file, its path's length (4 bytes, little-endian), the
// name, its size (4 bytes) and its bytes. A server may have taken the gzip off already.
function umbraUnpack(bytes) {
  var at = 0, view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  FS.mkdirTree('/data');
  while (at + 8 <= bytes.length) {
    var n = view.getUint32(at, true);
    var name = new TextDecoder().decode(bytes.subarray(at + 4, at + 4 + n));
    var size = view.getUint32(at + 4 + n, true);
    at += 8 + n;
    FS.mkdirTree(PATH.dirname('/data/' + name));
    FS.writeFile('/data/' + name, bytes.subarray(at, at + size));
    at += size;
  }
}

// The bytes of a gzip'd file as fetched: unpacked here, or as they came where the server unpacked
// them. A failure names the file, and says whether it came cut short (its gzip ended early).
function umbraGunzip(fetched, file) {
  return fetched.then(function (response) {
    if (!response.ok) throw {file: file, why: response.status + ' ' + response.statusText};
    return response.arrayBuffer();
  }, function (e) {
    throw {file: file, why: String(e)};
  }).then(function (buffer) {
    var bytes = new Uint8Array(buffer);
    if (bytes[0] !== 0x1f || bytes[1] !== 0x8b) return bytes;
    var stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer().then(function (b) { return new Uint8Array(b); }, function (e) {
      throw {file: file, why: String(e), cut: true};
    });
  });
}

function umbraFailed(e) {
  if (!e.file) e = {file: 'the game', why: String(e)};
  console.log('pre.js: Cannot load ' + e.file + ': ' + e.why);
  if (Module.umbraCannotLoad) Module.umbraCannotLoad(e.file, e.why, e.cut);
  else Module.setStatus('The game could not be loaded; see the console.');
}

// The program itself, from game.wasm.gz (web/pack.py).
Module.instantiateWasm = function (imports, receive) {
  var wasm = typeof umbraWasm !== 'undefined' ? umbraWasm : fetch('game.wasm.gz');
  umbraGunzip(wasm, 'game.wasm.gz').then(function (bytes) {
    return WebAssembly.instantiate(bytes, imports).then(function (result) {
      performance.mark('umbra: program compiled');
      receive(result.instance, result.module);
    }, function (e) {
      throw {file: 'game.wasm.gz', why: String(e), cut: true};
    });
  }).catch(umbraFailed);
  return {};
};

Module.preRun.push(function () {
  addRunDependency('data');
  var pack = typeof umbraPack !== 'undefined' ? umbraPack : fetch('game.pack');
  umbraGunzip(pack, 'game.pack').then(function (bytes) {
    umbraUnpack(bytes);
    performance.mark('umbra: data unpacked');
    removeRunDependency('data');
  }).catch(umbraFailed);
});

Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('save');
  FS.syncfs(true, function (err) {
    if (err) console.log('pre.js: Cannot read the saved progress: ' + err);
    ['game.save', 'progress.txt', 'settings.ini'].forEach(function (name) {
      try {
        FS.writeFile('/' + name, FS.readFile('/save/' + name));
      } catch (e) {
        // not written yet
      }
    });
    // The player's own levels (My levels) come back into levels/.
    try {
      FS.mkdir('/levels');
      FS.readdir('/save/levels').forEach(function (name) {
        if (name[0] !== '.') FS.writeFile('/levels/' + name, FS.readFile('/save/levels/' + name));
      });
    } catch (e) {
      // none yet
    }
    // ?level=N starts at level N (counted from 0), for the benchmark page.
    var level = /[?&]level=(\d+)/.exec(location.search);
    if (level) {
      var n = parseInt(level[1], 10);
      FS.writeFile('/game.save', new Uint8Array([n & 255, (n >> 8) & 255, 0, 0, 1, 0, 0, 0]));
    }
    umbraWriteLink();
    removeRunDependency('save');
  });
});

// #play= followed by a level file in URL-safe base64, with or without padding: its bytes go to
// /link.txt for the game to check. What does not decode is written as it came, and the game's
// reader says why it is no level.
function umbraWriteLink() {
  var m = /^#play=(.*)$/.exec(location.hash);
  if (!m) return;
  var text = m[1];
  var bytes;
  try {
    var b64 = text.replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
    while (b64.length % 4) b64 += '=';
    var raw = atob(b64);
    bytes = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  } catch (e) {
    bytes = new TextEncoder().encode(text);
  }
  FS.writeFile('/link.txt', bytes);
}

// Browsers let a page's sound start only from the player's key press or touch, and warn in the
// console at every attempt before. So until then the game's sound goes to a silent stand-in that
// takes no samples (the mixer waits), and the first key or touch opens the real output.
var umbraSilence = {
  state: 'running',
  currentTime: 0,
  sampleRate: 44100,
  destination: {},
  createBufferSource: function () { return {connect: function () {}, start: function () {}}; },
  createBuffer: function (channels, length) {
    var data = new Float32Array(length);
    return {getChannelData: function () { return data; }};
  },
  resume: function () { return Promise.resolve(); },
};
Module.preRun.push(function () {
  if (typeof SDL !== 'undefined' && !SDL.audioContext) SDL.audioContext = umbraSilence;
});

function umbraStartAudio() {
  // Not every key lets sound start (Escape does not): wait for one that does.
  if (typeof SDL === 'undefined' || (navigator.userActivation && !navigator.userActivation.isActive)) return;
  var Context = window.AudioContext || window.webkitAudioContext;
  if (SDL.audioContext === umbraSilence && Context) {
    SDL.audioContext = new Context();
    if (SDL.audio) SDL.audio.nextPlayTime = 0;
  }
  if (SDL.audioContext && SDL.audioContext.state === 'suspended') SDL.audioContext.resume();
}
['keydown', 'mousedown', 'pointerup', 'touchend'].forEach(function (name) {
  document.addEventListener(name, umbraStartAudio, true);
});
