// The page's side of the web host, linked into plovika.js: each function hands over to the
// page's script (page.js), which owns the canvas, the keys and the audio context.
mergeInto(LibraryManager.library, {
  plovika_web_draw: function (rgb, width, height) {
    Module.page.draw(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
  },
  plovika_web_audio_rate: function () {
    return Module.page.audioRate();
  },
  plovika_web_audio: function (frames, count) {
    var first = frames >> 1;
    Module.page.audio(HEAP16.subarray(first, first + count * 2));
  },
  plovika_web_audio_queued: function () {
    return Module.page.audioQueued();
  },
  plovika_web_next_key: function (name, size) {
    var key = Module.page.nextKey();
    if (!key) return 0;
    stringToUTF8(key.code, name, size);
    return key.down ? 1 : 2;
  },
  plovika_web_start_asked: function () {
    return Module.page.takeStart() ? 1 : 0;
  },
  plovika_web_refused: function (message) {
    Module.page.refused(UTF8ToString(message));
  },
  plovika_web_ended: function (status) {
    Module.page.ended(status);
  },
});
