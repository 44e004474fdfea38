// Runs inside the game's module before main(): the save folder in IndexedDB, the progress read back
// from it, the sound started on the first key press, the page's benchmark level, and a level that
// came with the address (#play=).
Module.preRun = Module.preRun || [];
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

// Browsers start sound only after the player has touched the page.
function umbraResumeAudio() {
  if (typeof SDL !== 'undefined' && SDL.audioContext && SDL.audioContext.state === 'suspended') {
    SDL.audioContext.resume();
  }
}
document.addEventListener('keydown', umbraResumeAudio, true);
document.addEventListener('mousedown', umbraResumeAudio, true);
