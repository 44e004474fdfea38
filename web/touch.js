// The page around the game: the 640 x 480 picture fitted to the window, the touch controls, the
// fullscreen button and the progress file's box (src/game/Carry.h). The controls hold actions through the browser platform (Platform_TouchKey),
// which holds the keys bound to them in the key state the keyboard feeds, so the game reads a touch
// as a key, rebound keys included; Back, Solution, Levels and Settings are the keys Escape, H, L
// and O themselves. On a screen without touch none of them shows, until the first touch.
(function () {
  'use strict';
  var W = 640, H = 480;
  var FILL = 0.85;  // a whole number of device pixels a picture pixel only where it fills this much
  var HOLD_MS = 120;  // a key stays down at least this long, so a quick tap is seen by a logic step
  var TAP_MS = 300, TAP_PX = 16;  // a tap on the picture: shorter and stiller than this
  var KEY = {up: 0, down: 1, left: 2, right: 3, go: 4};  // Platform_TouchKey's numbers
  var root = document.documentElement;
  var canvas = document.getElementById('canvas');
  var header = document.querySelector('header');
  var pad = document.getElementById('pad');
  var keys = document.getElementById('keys');
  var help = document.getElementById('touchhelp');
  var touch = matchMedia('(pointer: coarse)').matches;
  var downAt = {};
  var releaseTimer = {};

  // ---- the picture's box ----

  // The largest 4:3 box in w x h: CSS pixels a picture pixel, a whole number of device pixels where
  // that fills the box well, else the full size rounded down to a whole number of device pixels
  // both ways (a multiple of 4 wide, 3 high), so every row and column is scaled alike.
  function scaleFor(w, h) {
    var s = Math.min(w / W, h / H), dpr = window.devicePixelRatio || 1;
    var k = Math.floor(s * dpr + 1e-9);
    if (k >= 1 && k / dpr >= FILL * s) return k / dpr;
    return Math.floor(s * W / 4 * dpr) * 4 / (W * dpr);
  }

  function place(el, x, y, w, h) {
    el.style.left = x + 'px';
    el.style.top = y + 'px';
    el.style.width = w + 'px';
    if (h !== undefined) el.style.height = h + 'px';
  }

  function fit() {
    var vw = window.innerWidth, vh = window.innerHeight, s, x, y, pw, ph;
    root.classList.toggle('touch', touch);
    root.classList.add('placed');
    root.classList.toggle('landscape', touch && vh < vw);
    header.style.display = touch ? 'none' : '';
    if (!touch) {
      var top = header.offsetHeight;
      s = scaleFor(vw, vh - top);
      pw = W * s, ph = H * s;
      x = (vw - pw) / 2, y = top + (vh - top - ph) / 2;
    } else if (vh >= vw) {
      // Portrait: the picture on top, the pad and the buttons below it, the help under them.
      s = scaleFor(vw, vh * 0.62);
      pw = W * s, ph = H * s;
      x = (vw - pw) / 2, y = 0;
      var rest = vh - ph, size = Math.min(vw * 0.46, rest * 0.6, 220);
      place(pad, vw * 0.04, ph + 16, size, size);
      place(keys, vw * 0.52, ph + 16, vw * 0.44);
      place(help, vw * 0.04, ph + 32 + Math.max(size, keys.offsetHeight), vw * 0.92);
      help.style.display = '';
    } else {
      // Landscape: the picture in the middle at full height, the pad left and the buttons right.
      var side = Math.min(130, vw * 0.2);
      s = scaleFor(vw - 2 * side, vh);
      pw = W * s, ph = H * s;
      x = (vw - pw) / 2, y = (vh - ph) / 2;
      var col = x - 16, padSize = Math.min(col, vh * 0.7);
      place(pad, (x - padSize) / 2, (vh - padSize) / 2, padSize, padSize);
      place(keys, x + pw + 8, 8, vw - x - pw - 16);
      help.style.display = 'none';
    }
    // On whole device pixels, so no column of the picture is blurred or lost between two.
    var dpr = window.devicePixelRatio || 1;
    x = Math.round(x * dpr) / dpr, y = Math.round(y * dpr) / dpr;
    root.style.setProperty('--cw', pw + 'px');
    root.style.setProperty('--ch', ph + 'px');
    root.style.setProperty('--cx', x + 'px');
    root.style.setProperty('--cy', y + 'px');
  }

  // ---- keys ----

  function send(key, down) {
    if (typeof Module !== 'undefined' && Module.umbraStarted && Module._Platform_TouchKey) {
      Module._Platform_TouchKey(key, down);
    }
  }

  function press(key) {
    clearTimeout(releaseTimer[key]);
    if (downAt[key] === undefined) downAt[key] = performance.now();
    send(key, 1);
  }

  function release(key) {
    if (downAt[key] === undefined) return;
    var wait = HOLD_MS - (performance.now() - downAt[key]);
    releaseTimer[key] = setTimeout(function () {
      delete downAt[key];
      send(key, 0);
    }, Math.max(0, wait));
  }

  // ---- the pad: the direction from its middle to the finger, in eight ways ----

  var padPointer = null, padHeld = [];

  function padDirections(e) {
    var r = pad.getBoundingClientRect();
    var dx = e.clientX - (r.left + r.width / 2), dy = e.clientY - (r.top + r.height / 2);
    if (dx * dx + dy * dy < Math.pow(r.width * 0.12, 2)) return [];
    var sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));  // -4..4, 0 is right, 2 is down
    var ways = {0: [KEY.right], 1: [KEY.right, KEY.down], 2: [KEY.down], 3: [KEY.left, KEY.down],
                4: [KEY.left], '-4': [KEY.left], '-3': [KEY.left, KEY.up], '-2': [KEY.up],
                '-1': [KEY.right, KEY.up]};
    return ways[sector];
  }

  function padSet(held) {
    padHeld.forEach(function (k) { if (held.indexOf(k) < 0) release(k); });
    held.forEach(function (k) { if (padHeld.indexOf(k) < 0) press(k); });
    padHeld = held;
    var arrows = pad.querySelectorAll('span'), order = [KEY.up, KEY.down, KEY.left, KEY.right];
    for (var i = 0; i < arrows.length; i++) arrows[i].classList.toggle('on', held.indexOf(order[i]) >= 0);
  }

  pad.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    padPointer = e.pointerId;
    pad.setPointerCapture(e.pointerId);
    padSet(padDirections(e));
  });
  pad.addEventListener('pointermove', function (e) {
    if (e.pointerId === padPointer) padSet(padDirections(e));
  });
  function padUp(e) {
    if (e.pointerId !== padPointer) return;
    padPointer = null;
    padSet([]);
  }
  pad.addEventListener('pointerup', padUp);
  pad.addEventListener('pointercancel', padUp);

  // ---- the buttons: each holds its key while a finger is on it ----

  Array.prototype.forEach.call(keys.querySelectorAll('button[data-key]'), function (b) {
    var key = parseInt(b.getAttribute('data-key'), 10);
    b.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      b.setPointerCapture(e.pointerId);
      b.classList.add('on');
      press(key);
    });
    function up() {
      b.classList.remove('on');
      release(key);
    }
    b.addEventListener('pointerup', up);
    b.addEventListener('pointercancel', up);
  });
  keys.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  pad.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // ---- the picture: a tap is Space (start, go on); a held finger walks toward it (the game's mouse rule) ----

  var tap = null;
  canvas.addEventListener('pointerdown', function (e) {
    // Timed by the events' own clocks: a busy page may see the finger's lift late.
    if (e.pointerType === 'touch') tap = {id: e.pointerId, t: e.timeStamp, x: e.clientX, y: e.clientY};
  });
  canvas.addEventListener('pointerup', function (e) {
    if (!tap || tap.id !== e.pointerId) return;
    var still = Math.abs(e.clientX - tap.x) < TAP_PX && Math.abs(e.clientY - tap.y) < TAP_PX;
    if (still && e.timeStamp - tap.t < TAP_MS) {
      press(KEY.go);
      release(KEY.go);
    }
    tap = null;
  });

  // The first touch shows the controls, on screens that did not say they are touch screens.
  window.addEventListener('touchstart', function () {
    if (!touch) {
      touch = true;
      fit();
    }
  }, {capture: true, passive: true});

  // ---- fullscreen, where the browser allows it ----

  var fullButtons = [document.getElementById('full'), document.getElementById('full2')];
  if (document.fullscreenEnabled) {
    fullButtons.forEach(function (b) {
      b.hidden = false;
      b.addEventListener('click', function () {
        if (document.fullscreenElement) document.exitFullscreen();
        else root.requestFullscreen().catch(function () {});
        canvas.focus();
      });
    });
  }

  // ---- the progress file: out as a download, in from a file the player picks ----

  var box = document.getElementById('carrybox'), said = document.getElementById('carrysaid');
  var picker = document.getElementById('carryfile');

  function ready() {
    if (Module.umbraStarted && Module._Carry_WebExport) return true;
    said.textContent = 'The game is still loading.';
    return false;
  }

  [document.getElementById('carry'), document.getElementById('carry2')].forEach(function (b) {
    b.addEventListener('click', function () {
      said.textContent = '';
      box.hidden = !box.hidden;
    });
  });
  document.getElementById('carryclose').addEventListener('click', function () {
    box.hidden = true;
    canvas.focus();
  });
  document.getElementById('carryout').addEventListener('click', function () {
    if (!ready()) return;
    var ok = Module._Carry_WebExport();
    said.textContent = window.UTF8ToString(Module._Carry_WebSaid());
    if (!ok) return;
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([window.FS.readFile('/umbra-progress.txt')], {type: 'text/plain'}));
    link.download = 'umbra-progress.txt';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  });
  document.getElementById('carryin').addEventListener('click', function () {
    if (ready()) picker.click();
  });
  // Merged into the files the game reads at its start, kept in the page's storage, and then the
  // page is loaded again so that the game reads them.
  picker.addEventListener('change', function () {
    var file = picker.files[0];
    picker.value = '';
    if (!file) return;
    file.arrayBuffer().then(function (bytes) {
      window.FS.writeFile('/umbra-import.txt', new Uint8Array(bytes));
      var n = window.lengthBytesUTF8(file.name) + 1, name = Module._malloc(n);
      window.stringToUTF8(file.name, name, n);
      var ok = Module._Carry_WebImport(name);
      Module._free(name);
      window.FS.unlink('/umbra-import.txt');
      said.textContent = window.UTF8ToString(Module._Carry_WebSaid());
      if (!ok) return;
      said.textContent += ' The game starts again with it.';
      window.FS.syncfs(false, function () { setTimeout(function () { location.reload(); }, 1500); });
    }, function (e) {
      said.textContent = file.name + ' cannot be read (' + e + '); nothing was changed.';
    });
  });

  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();
  Module.umbraFit = fit;  // for the tests, after they change the viewport
})();
