// Before the game's main, on the page: where its folders are in the page's file system, and
// the remote settings file, fetched from beside the page when the server has one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  ENV['TESSERA_ASSETS_DIR'] = '/assets';
  // The data folder stays the one the store's databases are named after.
  var folder = TesseraStore.dataFolder;
  FS.mkdirTree(folder);
  addRunDependency('remote_config.json');
  var done = function() { removeRunDependency('remote_config.json'); };
  fetch('remote_config.json', {cache: 'no-cache'})
      .then(function(response) { return response.ok ? response.text() : null; })
      .then(function(text) {
        if (text !== null) FS.writeFile(folder + '/remote_config.json', text);
        done();
      }, done);
});
