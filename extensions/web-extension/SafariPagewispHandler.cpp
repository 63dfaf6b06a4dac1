// Web-extension native message handler.
extern "C" __attribute__((visibility("default"))) const char* BrenvikExtensionName() {
  return "Pagewisp";
}
