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
  plovika_web_stop_asked: function () {
    return Module.page.takeStop() ? 1 : 0;
  },
  // The module's bytes go into the file system here, where the program's files are.
  plovika_web_module_request__deps: ['$FS'],
  plovika_web_module_request: function (path, pathSize, card, cardSize) {
    var request = Module.page.takeModule();
    if (!request) return 0;
    var folder = '/modules';
    if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
    FS.readdir(folder).forEach(function (name) {
      if (name !== '.' && name !== '..') FS.unlink(folder + '/' + name);
    });
    var file = folder + '/' + request.name;
    FS.writeFile(file, request.bytes);
    stringToUTF8(file, path, pathSize);
    stringToUTF8(request.card, card, cardSize);
    return request.fault ? 3 : request.save ? 2 : 1;
  },
  plovika_web_module_loaded: function (title, warning) {
    Module.page.loaded(UTF8ToString(title), UTF8ToString(warning));
  },
  plovika_web_song: function (order, length, row, seconds, lag, levels, channels) {
    Module.page.song(order, length, row, seconds, lag, HEAPU8.slice(levels, levels + channels));
  },
  plovika_web_patterns: function (channels, text) {
    Module.page.patterns(channels, UTF8ToString(text));
  },
  plovika_web_pass: function (rows, count, seconds, capped) {
    var first = rows >> 2;
    Module.page.pass(HEAP32.slice(first, first + count * 3), seconds, capped !== 0);
  },
  plovika_web_play_key: function () {
    return Module.page.playKey();
  },
  plovika_web_seek: function () {
    return Module.page.seek();
  },
  plovika_web_loops: function () {
    return Module.page.loops() ? 1 : 0;
  },
  plovika_web_save_progress: function (seconds) {
    Module.page.saveProgress(seconds);
  },
  plovika_web_module_done__deps: ['$FS'],
  plovika_web_module_done: function (error, wav) {
    var path = UTF8ToString(wav);
    var bytes = null;
    if (path) {
      bytes = FS.readFile(path);
      FS.unlink(path);
    }
    Module.page.done(UTF8ToString(error), bytes);
  },
});
