// Defines one global integer with external linkage, starting at zero.
int kovraEnginePlaceholder = 0;
