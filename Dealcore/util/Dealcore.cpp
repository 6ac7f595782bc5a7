// Dealcore library.
