// How long the browser tests wait at most for what they wait for: an engine to start, a page to
// load, the page or the native program to show a screen. Sized for a machine loaded several
// times over its cores, where a browser may take most of a minute to start; a wait ends as
// soon as what it waits for is there, so the bound costs nothing when all is well. What a test
// asserts is looked at once, never tried again.
export const patience = 120000;
