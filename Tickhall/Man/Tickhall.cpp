// Tickhall library.
