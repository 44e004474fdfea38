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

// The bytes of a gzip'd file as the page downloaded them (umbraFetch in index.html): unpacked here,
// or as they came where the server unpacked them. A failure names the file, and says whether it came
// cut short (its gzip ended early).
function umbraGunzip(fetched, file) {
  return fetched.then(function (bytes) {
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
  Module.umbraCannotLoad(e.file, e.why, e.cut);  // web/status.js
}

// The program itself, from game.wasm.gz (web/pack.py), as the page started downloading it.
Module.instantiateWasm = function (imports, receive) {
  umbraGunzip(umbraWasm, 'game.wasm.gz').then(function (bytes) {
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
  umbraGunzip(umbraPack, 'game.pack').then(function (bytes) {
    umbraUnpack(bytes);
    performance.mark('umbra: data unpacked');
    removeRunDependency('data');
  }).catch(umbraFailed);
});

// The browser's languages, in the player's order, reach the game as LANGUAGE ("de-DE:en"), which it
// reads as desktop programs do when its `language` setting is empty.
Module.preRun.push(function () {
  var langs = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
  ENV.LANGUAGE = langs.filter(Boolean).join(':');
});

Module.preRun.push(function () {
  FS.mkdir('/save');
  FS.mount(IDBFS, {}, '/save');
  addRunDependency('save');
  FS.syncfs(true, function (err) {
    if (err) console.log('pre.js: Cannot read the saved progress: ' + err);
    ['game.save', 'progress.txt', 'hints.txt', 'settings.ini'].forEach(function (name) {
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
    umbraOpenOutput(SDL.audioContext);
  }
  if (SDL.audioContext && SDL.audioContext.state === 'suspended') SDL.audioContext.resume();
}
['keydown', 'mousedown', 'pointerup', 'touchend'].forEach(function (name) {
  document.addEventListener(name, umbraStartAudio, true);
});

// The mixer's chunks (43 a second) go to one AudioWorklet node that plays them in turn. The browser's
// SDL would make a buffer and a source node for each, connect and start it: four changes of the sound
// graph a chunk on the page's thread, which wait for the sound thread's lock and leave garbage for the
// collector; on a slow or busy processor those were frames too slow for the logic steps. Where there is
// no AudioWorklet (an insecure page, an old browser), the SDL way stays.
var umbraOutput = {node: null, chunks: 0, played: 0, peak: 0};  // what the page's tests read
var UMBRA_WORKLET = [
  'registerProcessor("umbra-output", class extends AudioWorkletProcessor {',
  '  constructor() {',
  '    super(); this.queue = []; this.at = 0; this.played = 0; this.peak = 0; this.told = 0;',
  '    this.port.onmessage = (e) => this.queue.push(e.data);',
  '  }',
  '  process(inputs, outputs) {',
  '    var out = outputs[0], n = out[0].length;',
  '    for (var i = 0; i < n; i++) {',
  '      while (this.queue.length && this.at >= this.queue[0][0].length) {',
  '        this.queue.shift();',
  '        this.at = 0;',
  '      }',
  '      var chunk = this.queue[0];',
  '      for (var c = 0; c < out.length; c++) {',
  '        var x = chunk ? chunk[Math.min(c, chunk.length - 1)][this.at] : 0;',
  '        out[c][i] = x;',
  '        if (x > this.peak) this.peak = x; else if (-x > this.peak) this.peak = -x;',
  '      }',
  '      if (chunk) this.at++, this.played++;',
  '    }',
  '    if (this.played - this.told >= 4096) {',
  '      this.told = this.played;',
  '      this.port.postMessage([this.played, this.peak]);',
  '      this.peak = 0;',
  '    }',
  '    return true;',
  '  }',
  '});'].join('\n');

function umbraOpenOutput(context) {
  if (!context.audioWorklet || typeof AudioWorkletNode === 'undefined') return;
  var url = URL.createObjectURL(new Blob([UMBRA_WORKLET], {type: 'text/javascript'}));
  context.audioWorklet.addModule(url).then(function () {
    URL.revokeObjectURL(url);
    if (SDL.audioContext !== context || !SDL.audio) return;
    var node = new AudioWorkletNode(context, 'umbra-output',
                                    {numberOfInputs: 0, outputChannelCount: [SDL.audio.channels]});
    node.connect(context.destination);
    node.port.onmessage = function (e) {
      umbraOutput.played = e.data[0];
      umbraOutput.peak = Math.max(umbraOutput.peak, e.data[1]);  // the loudest since it was last told
    };
    umbraOutput.node = node;
    SDL.audio.pushAudio = umbraPushAudio;
  }, function (e) {
    console.log('pre.js: The sound plays the slower way: ' + e);
  });
}

// As the browser's SDL does, with its clock: a chunk plays after the one before, and after a gap (the
// node ran dry) no earlier than the SDL's delay from now, which the node is given as silence.
function umbraPushAudio(ptr, bytes) {
  var audio = SDL.audio;
  if (audio.paused) return;
  var frames = bytes / audio.bytesPerSample / audio.channels, planes = [];
  for (var c = 0; c < audio.channels; c++) planes.push(new Float32Array(frames));
  SDL.fillWebAudioBufferFromHeap(ptr, frames, {getChannelData: function (c) { return planes[c]; }});
  var now = SDL.audioContext.currentTime, gap = 0;
  if (audio.nextPlayTime <= now) {
    gap = audio.bufferingDelay;
    audio.nextPlayTime = now + gap;
  } else if (!umbraOutput.chunks) {
    gap = audio.nextPlayTime - now;  // the last chunks the SDL way are still to play
  }
  if (gap > 0) umbraSend(new Array(audio.channels).fill(0).map(function () {
    return new Float32Array(Math.round(gap * audio.freq));
  }));
  umbraSend(planes);
  umbraOutput.chunks++;
  audio.nextPlayTime += audio.bufferDurationSecs;
}

function umbraSend(planes) {
  umbraOutput.node.port.postMessage(planes, planes.map(function (p) { return p.buffer; }));
}
