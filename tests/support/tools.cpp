// Helpers for tests that run the built programs and the reference tools.
