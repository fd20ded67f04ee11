// Keeps the library non-empty until its first unit lands; remove with the first real source file.
