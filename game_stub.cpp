// The game library needs at least one source while its folders fill up.
namespace vorland { void gameLibraryAnchor() {} }
