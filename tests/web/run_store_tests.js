// Runs the key-value store's wasm tests (tessera_web_store_tests.js) under node.
//
//   node --no-experimental-fetch run_store_tests.js --node-modules DIR MODULE [-- GTEST_ARGS]
//   node --no-experimental-fetch run_store_tests.js --without-indexeddb MODULE [-- GTEST_ARGS]
//
// With IndexedDB (the stand-in fake-indexeddb from DIR, web/node_modules) and a page stub
// (document with visibilityState, pagehide on the global scope), the program runs twice in this
// one process: the second instance reads through its start-up load what the first wrote into
// the same databases (its tests WebStoreTest.SecondModule*). Without IndexedDB it runs once, its
// tests of memory mode alone.
'use strict';
const path = require('path');

function usage(message) {
  console.error('run_store_tests: ' + message);
  console.error(
      'usage: run_store_tests.js (--node-modules DIR | --without-indexeddb) MODULE' +
      ' [-- GTEST_ARGS]');
  process.exit(2);
}

const argv = process.argv.slice(2);
let nodeModules = null;
let withoutIndexedDb = false;
let modulePath = null;
let extra = [];
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === '--node-modules') {
    nodeModules = argv[++i];
  } else if (argv[i] === '--without-indexeddb') {
    withoutIndexedDb = true;
  } else if (argv[i] === '--') {
    extra = argv.slice(i + 1);
    break;
  } else if (modulePath === null) {
    modulePath = argv[i];
  } else {
    usage('unexpected argument ' + argv[i]);
  }
}
if (!modulePath) usage('no module given');
if (!withoutIndexedDb && !nodeModules) usage('--node-modules or --without-indexeddb is needed');

if (!withoutIndexedDb) {
  let auto;
  try {
    auto = require.resolve('fake-indexeddb/auto', {paths: [nodeModules]});
  } catch (e) {
    console.error(
        'run_store_tests: fake-indexeddb is not in ' + nodeModules + ': run npm ci --prefix web');
    process.exit(2);
  }
  require(auto);
  // What the store listens to on a page: the document's visibility and pagehide.
  const page = new EventTarget();
  globalThis.addEventListener = page.addEventListener.bind(page);
  globalThis.removeEventListener = page.removeEventListener.bind(page);
  globalThis.dispatchEvent = page.dispatchEvent.bind(page);
  const document = new EventTarget();
  document.visibilityState = 'visible';
  globalThis.document = document;
}

const factory = require(path.resolve(modulePath));

// One instance of the program: resolves with its exit status.
function run(args) {
  return new Promise((resolve) => {
    let finished = false;
    const finish = (status) => {
      if (finished) return;
      finished = true;
      // Let the instance's last events (a transaction's completion) run before the next starts.
      setTimeout(() => resolve(status), 10);
    };
    try {
      factory({
        arguments: args,
        // exit() also passes here while main only waits for events; onExit is the real end.
        quit: (status, toThrow) => {
          throw toThrow;
        },
        onExit: (status) => finish(status),
        onAbort: () => finish(134),
      });
    } catch (error) {
      if (!error || error.name !== 'ExitStatus') {
        console.error(error);
        finish(1);
      }
    }
  });
}

// The status of an instance that ended by calling exit() travels as a thrown ExitStatus.
process.on('uncaughtException', (error) => {
  if (error && error.name === 'ExitStatus') return;
  console.error(error);
  process.exit(1);
});

(async () => {
  if (withoutIndexedDb) {
    process.exit(await run(['--gtest_filter=WebStoreWithoutIndexedDB.*'].concat(extra)));
  }
  const first = await run(extra);
  if (first !== 0) process.exit(first);
  console.log('run_store_tests: a second instance, on the same databases');
  process.exit(await run(['--second-module', '--gtest_filter=WebStoreTest.SecondModule*']));
})();
