// The GL calls the game makes for desktop OpenGL that WebGL 1 (under Emscripten's GL emulation)
// has no names for, handled here instead of logged as errors by the browser at every picture:
// - rows are always as long as the picture in WebGL 1, which is what the game's surfaces hold, so
//   GL_UNPACK_ROW_LENGTH and GL_PACK_ROW_LENGTH are taken as said and read back as 0;
// - GL_PERSPECTIVE_CORRECTION_HINT is a fixed-function hint: WebGL knows only the mipmap hint.
mergeInto(LibraryManager.library, {
  glPixelStorei__deps: ['$GL'],
  glPixelStorei: function(pname, param) {
    if (pname == 0x0CF2 || pname == 0x0D02) return;  // GL_UNPACK_ROW_LENGTH, GL_PACK_ROW_LENGTH
    if (pname == 0x0CF5) GL.unpackAlignment = param;  // GL_UNPACK_ALIGNMENT, as Emscripten's own
    GLctx.pixelStorei(pname, param);
  },
  glHint: function(target, mode) {
    if (target == 0x8192) GLctx.hint(target, mode);  // GL_GENERATE_MIPMAP_HINT
  },
});
