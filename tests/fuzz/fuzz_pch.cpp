// Compiles the fuzz targets' precompiled headers.
