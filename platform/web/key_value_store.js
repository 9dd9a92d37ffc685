// Placeholder: the IndexedDB store's JavaScript side.
