// Content-blocker extension: hands Safari the rule file named at build time.
extern "C" __attribute__((visibility("default"))) const char* BrenvikRuleFileName() {
  return BRENVIK_RULE_FILE;
}
