Emit("a\x09""b");
Emit("C:\\temp");
