// The page host's JavaScript side (linked with --js-library): the title, the first frame,
// sound unlocked by the player's first touch, and vibration.
mergeInto(LibraryManager.library, {
  tessera_page_set_title: function(title) { document.title = UTF8ToString(title); },

  // The first frame is on screen: the page's loading bar goes, and the time it took is kept for
  // whoever measures the start.
  tessera_page_first_frame: function() {
    var ms = performance.now();
    if (typeof Module['onFirstFrame'] === 'function') Module['onFirstFrame'](ms);
  },

  // The canvas's top-left corner in the viewport, CSS pixels, into leftTop[0] and leftTop[1].
  tessera_page_canvas_corner: function(leftTop) {
    var box = document.getElementById('canvas').getBoundingClientRect();
    HEAPF64[leftTop >> 3] = box.left;
    HEAPF64[(leftTop >> 3) + 1] = box.top;
  },

  // The game cannot go on (no WebGL 2, a bad address): the page says why over the canvas.
  tessera_page_failed: function(text) {
    if (typeof Module['onStartFailed'] === 'function') Module['onStartFailed'](UTF8ToString(text));
  },

  // Browsers keep sound suspended until the player touches the page: every audio context that
  // OpenAL made is resumed on the first press, tap or key (a touch counts when it ends).
  tessera_page_unlock_audio__deps: ['$AL'],
  tessera_page_unlock_audio: function() {
    var events = ['touchend', 'mousedown', 'keydown', 'pointerup'];
    function resume() {
      var contexts = AL.contexts || {};
      var allRunning = true;
      for (var id in contexts) {
        var context = contexts[id] && contexts[id].audioCtx;
        if (!context) continue;
        if (context.state !== 'running') {
          allRunning = false;
          context.resume().catch(function() {});
        }
      }
      if (allRunning && Object.keys(contexts).length > 0) {
        events.forEach(function(name) { document.removeEventListener(name, resume, true); });
      }
    }
    events.forEach(function(name) { document.addEventListener(name, resume, true); });
  },

  // Whether the browser can vibrate at all (phones mostly; desktop browsers mostly not).
  tessera_page_can_vibrate: function() {
    return typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function' ? 1 : 0;
  },

  // Vibrates on a pattern of on/off milliseconds (count numbers at `pattern`); 0 stops.
  tessera_page_vibrate: function(pattern, count) {
    if (typeof navigator === 'undefined' || typeof navigator.vibrate !== 'function') return;
    var steps = [];
    for (var i = 0; i < count; i++) steps.push(HEAP32[(pattern >> 2) + i]);
    try {
      navigator.vibrate(steps.length ? steps : 0);
    } catch (e) {
      // A browser may refuse before the player has touched the page; nothing is lost.
    }
  },
});
