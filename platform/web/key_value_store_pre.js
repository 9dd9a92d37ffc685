// Placeholder: loads the IndexedDB store's keys before main.
