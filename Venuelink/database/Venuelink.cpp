// Venuelink library.
