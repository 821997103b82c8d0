#!/usr/bin/env python3
"""How soon norv-lsp answers hover and completion on a long document just after an edit.

Usage: bench/lsp_latency.py NORV_LSP [LINES] [EDITS]

Opens a generated script of LINES lines (default 5000, the "ordinary" shape of
generate_compile.py), then EDITS times (default 50) sends an incremental didChange followed at
once by a request, and times from the didChange to the reply: the server analyses the new text
before it can answer. The target is 20 ms for both requests."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'lsp'))
from lsp_client import LspClient, position_params  # noqa: E402

URI = 'file:///bench/long.norv'
TARGET_MS = 20


def generated_script(lines):
    with tempfile.TemporaryDirectory() as work:
        norv, lua = os.path.join(work, 'long.norv'), os.path.join(work, 'long.lua')
        subprocess.run([sys.executable, os.path.join(HERE, 'workloads', 'generate_compile.py'), 'ordinary',
                        str(lines), norv, lua], check=True)
        with open(norv, encoding='utf-8') as handle:
            return handle.read()


def place_of(text, needle, occurrence):
    """Line and column (0-based) of the start of the occurrence-th needle."""
    index = -1
    for _ in range(occurrence):
        index = text.index(needle, index + 1)
    before = text[:index]
    return before.count('\n'), index - (before.rfind('\n') + 1)


def server_cpu_ms(client):
    """Processor time the server has used so far (user and system)."""
    with open(f'/proc/{client.proc.pid}/stat') as handle:
        fields = handle.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf('SC_CLK_TCK')


def timed_edits(client, text, method, params_after_edit, edits):
    """Milliseconds from each edit to the reply of the request sent right after it, and the
    server's processor time per edit (which a loaded machine does not inflate)."""
    times = []
    cpu_before = server_cpu_ms(client)
    edit_line, edit_column = place_of(text, 'of the generated script', len(text.splitlines()) // 20)
    version = 100 if method.endswith('hover') else 1000
    for n in range(edits):
        version += 1
        # Alternately insert and remove one character inside a string literal mid-document.
        start = {'line': edit_line, 'character': edit_column}
        end = start if n % 2 == 0 else {'line': edit_line, 'character': edit_column + 1}
        change = {'range': {'start': start, 'end': end}, 'text': 'x' if n % 2 == 0 else ''}
        began = time.perf_counter()
        client.notify('textDocument/didChange', {'textDocument': {'uri': URI, 'version': version},
                                                 'contentChanges': [change]})
        result = client.request(method, params_after_edit)
        times.append((time.perf_counter() - began) * 1000)
        assert result, method + ' gave no answer'
    return times, (server_cpu_ms(client) - cpu_before) / edits


def report(name, measured):
    times, cpu = measured
    times = sorted(times)
    p90 = times[int(len(times) * 0.9) - 1]
    verdict = 'within' if p90 <= TARGET_MS else 'OVER'
    print(f'{name:<11} median {statistics.median(times):6.2f} ms   p90 {p90:6.2f} ms   max {times[-1]:6.2f} ms'
          f'   ({verdict} the {TARGET_MS} ms target); server CPU {cpu:.2f} ms per edit')


def main():
    server = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
    edits = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    text = generated_script(lines)
    client = LspClient(server)
    client.initialize()
    client.open(URI, text)
    client.diagnostics(URI)
    print(f'{len(text.splitlines())} lines, {len(text.encode())} bytes, {edits} edits each, '
          f'load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors')

    hover_line, hover_column = place_of(text, 'f7(x - 1)', 1)  # a call: hover shows the signature
    report('hover', timed_edits(client, text, 'textDocument/hover',
                                position_params(URI, hover_line, hover_column + 1), edits))
    completion_line, completion_column = place_of(text, 'string_length', len(text.splitlines()) // 40)
    report('completion', timed_edits(client, text, 'textDocument/completion',
                                     position_params(URI, completion_line, completion_column + 3), edits))
    client.stop()


if __name__ == '__main__':
    main()
