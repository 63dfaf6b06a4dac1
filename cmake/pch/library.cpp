// Holds the precompiled headers that the libraries and plug-ins share.
