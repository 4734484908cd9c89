// The recorder model (being built).
