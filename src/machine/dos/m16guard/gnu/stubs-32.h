// Empty on purpose: libstdc++ headers include it under -m16.
