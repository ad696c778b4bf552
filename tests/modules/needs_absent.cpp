// A stand-in for a front-end module whose host library is missing: it needs the library that the
// tests leave out of every search path, so opening it fails as kalvo-window.so does without SDL2.
int kalvoAbsentLibraryAnswer();

extern "C" int kalvoStandInModuleAnswer() {
    return kalvoAbsentLibraryAnswer();
}
