// Exports one function under its plain C name; it ignores its argument and answers 42.
extern "C" int StrategyInfo(void*) { return 42; }
