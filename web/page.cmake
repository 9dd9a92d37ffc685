# The page: build-web/index.html with its script, its .wasm and the packed assets (placeholder).
