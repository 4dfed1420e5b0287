// A tiny library that the tests load at run time, as the program loads vendor libraries.
extern "C" int zv_somar(int a, int b) {
    return a + b;
}
