// tessera-sim under node: the engine's environment variables come from node's own environment,
// as a native program's would (emscripten's runtime otherwise offers a fixed set of its own,
// with a made-up HOME). Only these reach the program: the folders it resolves and the temporary
// folder its scratch data folder goes under; one node does not have stays unset.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var fixed = ['HOME', 'XDG_DATA_HOME', 'TMPDIR', 'TMP', 'TEMP', 'TEMPDIR'];
  fixed.forEach(function(name) { ENV[name] = process.env[name]; });
  Object.keys(process.env).forEach(function(name) {
    if (name.indexOf('TESSERA_') === 0) ENV[name] = process.env[name];
  });
});
