// A library that the front-end module tests build and then leave out of every search path, so
// that a module linked with it stands for a front-end whose host library is not installed.
int kalvoAbsentLibraryAnswer() {
    return 42;
}
