// Corvilo's resource bundles.
extern "C" __attribute__((visibility("default"))) const char* CorviloFrameworkName() {
  return "Corvilo";
}
