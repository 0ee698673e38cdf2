// Placeholder until the first converter lands.
