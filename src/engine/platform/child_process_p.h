#pragma once

class QProcess;

// Per-platform steps around QProcess::start(), implemented in child_process_<os>.cpp.
void prepare_hidden_start(QProcess &proc);
void adopt_started_child(QProcess &proc);
