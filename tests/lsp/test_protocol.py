"""norv-lsp at the protocol level: lifecycle, malformed input, document sync and diagnostics.

Usage: test_protocol.py NORV_LSP [unittest arguments]"""
import bisect
import glob
import itertools
import json
import os
import random
import subprocess
import sys
import tempfile
import time
import unittest

from lsp_client import LspClient, position_params

SERVER = None
URI = 'file:///work/script.norv'

PARSE_ERROR = -32700
INVALID_REQUEST = -32600
METHOD_NOT_FOUND = -32601
INVALID_PARAMS = -32602
SERVER_NOT_INITIALIZED = -32002
REQUEST_FAILED = -32803


def units(text, encoding):
    """Code units of text in the protocol's encoding."""
    if encoding == 'utf-8':
        return len(text.encode('utf-8'))
    return len(text.encode('utf-16-le')) // 2


class Lifecycle(unittest.TestCase):
    def test_requests_before_initialize_are_refused_and_exit_without_shutdown_fails(self):
        client = LspClient(SERVER)
        reply = client.request_raw('textDocument/hover', position_params(URI, 0, 0))
        self.assertEqual(reply['error']['code'], SERVER_NOT_INITIALIZED)
        client.notify('exit', None)
        self.assertEqual(client.wait(), 1)

    def test_initialize_announces_every_method_and_shutdown_ends_cleanly(self):
        client = LspClient(SERVER)
        result = client.initialize()
        capabilities = result['capabilities']
        self.assertEqual(capabilities['positionEncoding'], 'utf-16')
        self.assertEqual(capabilities['textDocumentSync'], {'openClose': True, 'change': 2})
        for provider in ['hoverProvider', 'completionProvider', 'signatureHelpProvider', 'definitionProvider',
                         'referencesProvider', 'documentHighlightProvider', 'renameProvider',
                         'documentSymbolProvider', 'semanticTokensProvider', 'foldingRangeProvider']:
            self.assertIn(provider, capabilities)
        self.assertEqual(capabilities['renameProvider'], {'prepareProvider': True})
        self.assertEqual(result['serverInfo']['name'], 'norv-lsp')

        again = client.request_raw('initialize', {'capabilities': {}})
        self.assertEqual(again['error']['code'], INVALID_REQUEST)
        self.assertIsNone(client.request('shutdown', None))
        after = client.request_raw('textDocument/hover', position_params(URI, 0, 0))
        self.assertEqual(after['error']['code'], INVALID_REQUEST)
        client.notify('exit', None)
        self.assertEqual(client.wait(), 0)

    def test_utf8_is_chosen_only_when_offered(self):
        for offered, chosen in [(['utf-8', 'utf-16'], 'utf-8'), (['utf-32', 'utf-16'], 'utf-16'), ([], 'utf-16')]:
            client = LspClient(SERVER)
            result = client.initialize({'general': {'positionEncodings': offered}})
            self.assertEqual(result['capabilities']['positionEncoding'], chosen, offered)
            self.assertEqual(client.stop(), 0)

    def test_end_of_input_ends_the_server(self):
        client = LspClient(SERVER)
        client.initialize()
        client.proc.stdin.close()
        self.assertEqual(client.proc.wait(timeout=10), 1)


class MalformedInput(unittest.TestCase):
    """Each bad message gets the protocol's error reply, and the server goes on serving."""

    def setUp(self):
        self.client = LspClient(SERVER)
        self.client.initialize()

    def tearDown(self):
        self.assertEqual(self.client.stop(), 0)

    def assert_still_serving(self):
        self.client.open(URI, 'real x;')
        self.assertEqual(self.client.diagnostics(URI)['diagnostics'], [])

    def test_broken_framing_and_json_get_parse_errors(self):
        body = b'{"jsonrpc":"2.0","id":1,"method":"shutdown"}'
        cases = [
            ('not JSON', b'Content-Length: 5\r\n\r\n{"a":'),
            ('invalid UTF-8', b'Content-Length: 13\r\n\r\n{"a":"\xff\xfe\xfd"}  '),
            ('no length', b'Content-Type: application/json\r\n\r\n'),
            ('length not a number', b'Content-Length: twelve\r\n\r\n'),
            ('negative length', b'Content-Length: -4\r\n\r\n'),
            ('header without colon', b'Content-Length 44\r\n\r\n' + body),
            ('header line without end', b'X' * 100000 + b'\r\n\r\n'),
            ('header beside a body of the stated length', b'garbage\r\nContent-Length: 44\r\n\r\n' + body),
        ]
        for name, raw in cases:
            with self.subTest(name):
                self.client.send_raw(raw)
                reply = self.client.next_message()
                self.assertEqual(reply['error']['code'], PARSE_ERROR, name)
                self.assertIsNone(reply['id'])
        self.assert_still_serving()

    def test_messages_that_are_not_requests_get_invalid_request(self):
        cases = [
            ('array', [1, 2]),
            ('number', 7),
            ('no jsonrpc', {'id': 1, 'method': 'shutdown'}),
            ('wrong jsonrpc', {'jsonrpc': '1.0', 'id': 1, 'method': 'shutdown'}),
            ('method not a string', {'jsonrpc': '2.0', 'id': 1, 'method': 5}),
            ('no method', {'jsonrpc': '2.0', 'id': 1}),
            ('id an object', {'jsonrpc': '2.0', 'id': {'a': 1}, 'method': 'shutdown'}),
            ('params a string', {'jsonrpc': '2.0', 'id': 1, 'method': 'textDocument/hover', 'params': 'x'}),
        ]
        for name, message in cases:
            with self.subTest(name):
                self.client.send(message)
                reply = self.client.next_message()
                self.assertEqual(reply['error']['code'], INVALID_REQUEST, name)
                expected_id = 1 if name in ('method not a string', 'no method', 'params a string') else None
                self.assertEqual(reply['id'], expected_id, name)
        self.assert_still_serving()

    def test_a_message_too_long_is_refused_at_once_and_skipped(self):
        length = 64 * 1024 * 1024 + 1
        self.client.send_raw(b'Content-Length: %d\r\n\r\n' % length)
        self.assertEqual(self.client.next_message()['error']['code'], PARSE_ERROR)
        chunk = b' ' * (1024 * 1024)
        for _ in range(64):
            self.client.send_raw(chunk)
        self.client.send_raw(b'}')
        self.assert_still_serving()

    def test_deeply_nested_json_is_answered(self):
        # Deep enough that reading or dropping it recursively would overflow the stack.
        nested = b'[' * 200000 + b']' * 200000
        for body, code in [(nested, INVALID_REQUEST),
                           (b'{"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{"p":' + nested + b'}}',
                            INVALID_PARAMS)]:
            self.client.send_raw(b'Content-Length: %d\r\n\r\n' % len(body) + body)
            self.assertEqual(self.client.next_message()['error']['code'], code)
        self.assert_still_serving()

    def test_unknown_methods_and_wrong_params(self):
        self.client.notify('$/cancelRequest', {'id': 1})
        self.client.notify('workspace/unknownNotification', {})
        reply = self.client.request_raw('workspace/unknownRequest', {})
        self.assertEqual(reply['error']['code'], METHOD_NOT_FOUND)
        self.client.open(URI, 'real x;')
        cases = [
            ('not open', 'textDocument/hover', position_params('file:///other.norv', 0, 0)),
            ('position a string', 'textDocument/hover', {'textDocument': {'uri': URI}, 'position': 'x'}),
            ('no position', 'textDocument/definition', {'textDocument': {'uri': URI}}),
            ('no context', 'textDocument/references', position_params(URI, 0, 5)),
            ('no params', 'textDocument/completion', None),
            ('new name a number', 'textDocument/rename', {**position_params(URI, 0, 5), 'newName': 3}),
        ]
        for name, method, params in cases:
            with self.subTest(name):
                reply = self.client.request_raw(method, params)
                self.assertEqual(reply['error']['code'], INVALID_PARAMS, name)
        # Notifications with wrong params are dropped without a reply.
        self.client.notify('textDocument/didChange', {'textDocument': {'uri': URI}})
        self.client.notify('textDocument/didOpen', {'textDocument': 7})
        self.assertEqual(self.client.diagnostics(URI)['diagnostics'], [])

    def test_positions_far_outside_the_text_are_clamped(self):
        self.client.open(URI, 'real x;\nx = 1;')
        for line, character in [(0, 10**6), (10**6, 0), (2**32 - 1, 2**32 - 1)]:
            reply = self.client.request_raw('textDocument/hover', position_params(URI, line, character))
            self.assertNotIn('error', reply)


class Synchronization(unittest.TestCase):
    def start(self, encoding='utf-16'):
        client = LspClient(SERVER)
        client.initialize({'general': {'positionEncodings': [encoding]}})
        self.addCleanup(lambda: self.assertEqual(client.stop(), 0))
        return client

    def error_range(self, client, uri):
        diagnostics = client.diagnostics(uri)['diagnostics']
        self.assertTrue(diagnostics)
        self.assertEqual(diagnostics[0]['severity'], 1)
        self.assertEqual(diagnostics[0]['source'], 'norv')
        return diagnostics[0]['range']

    def test_non_ascii_text_before_an_error_gets_the_right_range(self):
        for encoding in ['utf-16', 'utf-8']:
            with self.subTest(encoding):
                client = self.start(encoding)
                prefix = 'string s; s = "\U0001F600é"; s = s '
                client.open(URI, 'real x;\r\n' + prefix + '$ s;\n')
                start = units(prefix, encoding)
                self.assertEqual(self.error_range(client, URI),
                                 {'start': {'line': 1, 'character': start}, 'end': {'line': 1, 'character': start + 1}})

    def test_incremental_changes_apply_in_order_in_either_encoding(self):
        for encoding in ['utf-16', 'utf-8']:
            with self.subTest(encoding):
                client = self.start(encoding)
                client.open(URI, 'string s; s = "\U0001F600";\nreal y; y = 1;\n')
                self.assertEqual(client.diagnostics(URI)['diagnostics'], [])
                emoji_start = units('string s; s = "', encoding)
                emoji_end = emoji_start + units('\U0001F600', encoding)
                changes = [
                    # the emoji becomes "ab"
                    {'range': {'start': {'line': 0, 'character': emoji_start},
                               'end': {'line': 0, 'character': emoji_end}}, 'text': 'ab'},
                    # y = 1; becomes y = 1 $ 2;
                    {'range': {'start': {'line': 1, 'character': 13}, 'end': {'line': 1, 'character': 13}},
                     'text': ' $ 2'},
                    # a line inserted before both: the error moves down one line
                    {'range': {'start': {'line': 0, 'character': 0}, 'end': {'line': 0, 'character': 0}},
                     'text': '// é\U0001F600\n'},
                ]
                client.notify('textDocument/didChange', {'textDocument': {'uri': URI, 'version': 2},
                                                         'contentChanges': changes})
                published = client.diagnostics(URI)
                self.assertEqual(published['version'], 2)
                self.assertEqual(published['diagnostics'][0]['range']['start'], {'line': 2, 'character': 14})

                client.notify('textDocument/didChange', {'textDocument': {'uri': URI, 'version': 3},
                                                         'contentChanges': [{'text': 'real z;'}]})
                self.assertEqual(client.diagnostics(URI), {'uri': URI, 'version': 3, 'diagnostics': []})

    def test_diagnostics_wait_for_a_pause_in_typing(self):
        client = self.start()
        client.open(URI, '')
        text = ''
        for version, piece in enumerate(['real', ' x', ' $', ' 2', ';'], start=2):
            text += piece
            client.notify('textDocument/didChange', {'textDocument': {'uri': URI, 'version': version},
                                                     'contentChanges': [{'text': text}]})
        published = client.diagnostics(URI)
        self.assertEqual(published['version'], 6)
        self.assertTrue(published['diagnostics'])
        # Nothing more follows: one publication for the whole burst.
        reply = client.request_raw('textDocument/hover', position_params(URI, 0, 0))
        time.sleep(0.4)
        self.assertFalse([n for n in client.notifications if n['method'] == 'textDocument/publishDiagnostics'])
        self.assertNotIn('error', reply)

    def test_closing_withdraws_the_diagnostics(self):
        client = self.start()
        client.open(URI, 'real x; x = 1 $ 2;')
        self.assertTrue(client.diagnostics(URI)['diagnostics'])
        client.notify('textDocument/didClose', {'textDocument': {'uri': URI}})
        self.assertEqual(client.diagnostics(URI)['diagnostics'], [])
        reply = client.request_raw('textDocument/hover', position_params(URI, 0, 0))
        self.assertEqual(reply['error']['code'], INVALID_PARAMS)


class HostFunctions(unittest.TestCase):
    SCRIPT = 'real g;\ng = gravity(9.81);\nprint(to_string(g));'

    def write_host_file(self, content):
        handle = tempfile.NamedTemporaryFile('w', suffix='.json', delete=False)
        self.addCleanup(os.unlink, handle.name)
        handle.write(content)
        handle.close()
        return handle.name

    def diagnostics_and_hover_with(self, args):
        client = LspClient(SERVER, args)
        client.initialize()
        client.open(URI, self.SCRIPT)
        diagnostics = client.diagnostics(URI)['diagnostics']
        hover = client.request('textDocument/hover', position_params(URI, 1, 6))
        self.assertEqual(client.stop(), 0)
        return diagnostics, hover

    def test_a_hosts_functions_are_known_to_its_scripts(self):
        host = [{'name': 'gravity', 'result': 'real', 'parameters': ['real'], 'description': 'The pull.'},
                {'name': 'print', 'result': 'void', 'parameters': ['string'], 'description': ''}]
        diagnostics, hover = self.diagnostics_and_hover_with(
            ['--host-functions', self.write_host_file(json.dumps(host))])
        self.assertEqual(diagnostics, [])
        self.assertIn('real gravity(real)', hover['contents']['value'])
        self.assertIn('The pull.', hover['contents']['value'])
        # The runner's host has print but no gravity.
        diagnostics, hover = self.diagnostics_and_hover_with([])
        self.assertEqual(diagnostics[0]['range']['start'], {'line': 1, 'character': 4})
        self.assertEqual(diagnostics[0]['message'], 'Unknown function.')

    def test_unusable_host_files_stop_the_server_with_a_reason(self):
        cases = [
            ('not JSON', '[{', 65, 'not a JSON array'),
            ('not an array', '{}', 65, 'not a JSON array'),
            ('unknown type', '[{"name": "f", "result": "int", "parameters": []}]', 65, 'entry 0: unknown type "int"'),
            ('void parameter', '[{"name": "f", "result": "real", "parameters": ["void"]}]', 65, 'unknown type "void"'),
            ('bad name', '[{"name": "1f", "result": "real", "parameters": []}]', 65, 'not an identifier'),
            ('missing parameters', '[{"name": "f", "result": "real"}]', 65, 'entry 0: expected'),
        ]
        for name, content, status, reason in cases:
            with self.subTest(name):
                client = LspClient(SERVER, ['--host-functions', self.write_host_file(content)])
                self.assertEqual(client.proc.wait(timeout=10), status)
                self.assertIn(reason, client.proc.stderr.read().decode())
                client.wait()
        client = LspClient(SERVER, ['--host-functions', '/nonexistent/host.json'])
        self.assertEqual(client.wait(), 66)

    def test_command_line(self):
        for args, status, text in [(['--help'], 0, b'Usage: norv-lsp'), (['--stdio', '--help'], 0, b'Usage'),
                                   (['--host-functions'], 64, b'incomplete option'), (['-x'], 64, b'Usage')]:
            result = subprocess.run([SERVER, *args], capture_output=True, timeout=10)
            self.assertEqual(result.returncode, status, args)
            self.assertIn(text, result.stdout + result.stderr)


class Features(unittest.TestCase):
    """Each language feature on one small script, with the places written as the editor shows them."""

    SCRIPT = '\n'.join([
        '// Sums squares.',                      # 0
        'function real square(real x) {',        # 1
        '    return x * x;',                     # 2
        '}',                                     # 3
        'real total;',                           # 4
        'total = square(3) + square(4);',        # 5
        '/* a block',                            # 6
        '   comment */',                         # 7
        'print(to_string(total));',              # 8
        'print(to_string(max(total, 1)));',      # 9
        'function real scaled(real k) { return k * total; }',  # 10
    ])

    @classmethod
    def setUpClass(cls):
        cls.client = LspClient(SERVER)
        cls.legend = cls.client.initialize()['capabilities']['semanticTokensProvider']['legend']
        cls.client.open(URI, cls.SCRIPT)
        cls.client.diagnostics(URI)

    @classmethod
    def tearDownClass(cls):
        assert cls.client.stop() == 0

    def ask(self, method, line, character, **extra):
        return self.client.request(method, {**position_params(URI, line, character), **extra})

    @staticmethod
    def span(line, start, end):
        return {'start': {'line': line, 'character': start}, 'end': {'line': line, 'character': end}}

    def test_hover(self):
        on_call = self.ask('textDocument/hover', 5, 9)
        self.assertIn('real square(real x)', on_call['contents']['value'])
        self.assertEqual(on_call['range'], self.span(5, 8, 14))
        on_builtin = self.ask('textDocument/hover', 9, 17)['contents']['value'].splitlines()
        self.assertIn('max(real, real)', on_builtin[0])
        self.assertEqual(len(on_builtin), 2, 'a built-in comes with its one-line description')
        on_host_function = self.ask('textDocument/hover', 8, 2)['contents']['value']
        self.assertIn('void print(string)', on_host_function)
        self.assertIn('Writes the text', on_host_function)
        self.assertIn('total', self.ask('textDocument/hover', 8, 18)['contents']['value'])
        self.assertIsNone(self.ask('textDocument/hover', 6, 5))  # inside a comment

    def test_completion(self):
        result = self.ask('textDocument/completion', 8, 19)  # after "tot"
        items = {item['label']: item for item in result['items']}
        self.assertIn('total', items)
        self.assertIn('real', items['total']['detail'])
        self.assertNotIn('square', items, 'the partial name narrows the list')
        everything = {item['label']: item for item in self.ask('textDocument/completion', 5, 0)['items']}
        self.assertIn('square', everything)
        self.assertEqual(everything['square']['kind'], 3)
        self.assertIn('to_string_best', everything)
        self.assertTrue(everything['to_string_best']['documentation']['value'])
        self.assertIn('Writes the text', everything['print']['documentation']['value'])
        self.assertEqual(everything['while']['kind'], 14)

    def test_signature_help(self):
        help = self.ask('textDocument/signatureHelp', 9, 27)  # after "max(total, "
        active = help['signatures'][help['activeSignature']]
        self.assertIn('max', active['label'])
        self.assertTrue(active['documentation']['value'])
        self.assertEqual(help['activeParameter'], 1)
        start, end = active['parameters'][1]['label']
        self.assertEqual(active['label'][start:end].split()[0], 'real')
        self.assertIsNone(self.ask('textDocument/signatureHelp', 4, 2))

    def test_definition_references_and_highlights(self):
        definition = self.ask('textDocument/definition', 5, 21)  # the second call of square
        self.assertEqual(definition, {'uri': URI, 'range': self.span(1, 14, 20)})
        self.assertIsNone(self.ask('textDocument/definition', 9, 17))  # a built-in
        with_declaration = self.ask('textDocument/references', 5, 9, context={'includeDeclaration': True})
        self.assertEqual([r['range'] for r in with_declaration],
                         [self.span(1, 14, 20), self.span(5, 8, 14), self.span(5, 20, 26)])
        without = self.ask('textDocument/references', 5, 9, context={'includeDeclaration': False})
        self.assertEqual(len(without), 2)
        highlights = self.ask('textDocument/documentHighlight', 4, 6)  # total
        self.assertEqual([h['range']['start']['line'] for h in highlights], [4, 5, 8, 9, 10])

    def test_rename(self):
        self.assertEqual(self.ask('textDocument/prepareRename', 2, 11),
                         {'range': self.span(2, 11, 12), 'placeholder': 'x'})
        self.assertIsNone(self.ask('textDocument/prepareRename', 9, 17))  # a built-in
        edit = self.ask('textDocument/rename', 5, 9, newName='squared')
        self.assertEqual(edit['changes'][URI], [{'range': r, 'newText': 'squared'}
                                                for r in [self.span(1, 14, 20), self.span(5, 8, 14), self.span(5, 20, 26)]])
        # Functions and variables are named apart: a function may take a variable's name.
        self.assertEqual(len(self.ask('textDocument/rename', 5, 9, newName='total')['changes'][URI]), 3)
        refused = [
            ('not an identifier', 2, 11, '2x'),
            ('a keyword', 2, 11, 'while'),
            ('a type', 2, 11, 'string'),
            ('a name that a use would then mean instead', 10, 26, 'total'),
            ('a built-in', 9, 17, 'biggest'),
        ]
        for name, line, character, new_name in refused:
            with self.subTest(name):
                reply = self.client.request_raw('textDocument/rename',
                                                {**position_params(URI, line, character), 'newName': new_name})
                self.assertEqual(reply['error']['code'], REQUEST_FAILED, name)

    def test_document_symbols(self):
        symbols = {s['name']: s for s in self.client.request('textDocument/documentSymbol',
                                                             {'textDocument': {'uri': URI}})}
        self.assertEqual(symbols['square']['kind'], 12)
        self.assertEqual(symbols['square']['range']['start']['line'], 1)
        self.assertEqual(symbols['square']['range']['end']['line'], 3)
        self.assertEqual(symbols['square']['selectionRange'], self.span(1, 14, 20))
        self.assertEqual(symbols['total']['kind'], 13)

    def test_deep_nesting_keeps_every_function_in_a_shallow_outline(self):
        uri = 'file:///work/deep.norv'
        depth = 200
        self.client.open(uri, ''.join('function real f%d(real x) {\n' % i for i in range(depth)) + '}\n' * depth)
        names, deepest, pending = [], 0, [(item, 1) for item in self.client.request(
            'textDocument/documentSymbol', {'textDocument': {'uri': uri}})]
        while pending:
            item, level = pending.pop()
            names.append(item['name'])
            deepest = max(deepest, level)
            pending.extend((child, level + 1) for child in item.get('children', []))
        self.assertEqual(sorted(n for n in names if n != 'x'), sorted('f%d' % i for i in range(depth)))
        self.assertLessEqual(deepest, 33)

    def test_semantic_tokens(self):
        data = self.client.request('textDocument/semanticTokens/full', {'textDocument': {'uri': URI}})['data']
        types = self.legend['tokenTypes']
        self.assertEqual(self.legend['tokenModifiers'], ['declaration', 'defaultLibrary'])
        tokens, line, start = {}, 0, 0
        for i in range(0, len(data), 5):
            delta_line, delta_start, length, token_type, modifiers = data[i:i + 5]
            line += delta_line
            start = start + delta_start if delta_line == 0 else delta_start
            tokens[(line, start)] = (length, types[token_type], modifiers)
        self.assertEqual(tokens[(0, 0)], (16, 'comment', 0))
        self.assertEqual(tokens[(1, 0)], (8, 'keyword', 0))
        self.assertEqual(tokens[(1, 9)], (4, 'type', 0))
        self.assertEqual(tokens[(1, 14)], (6, 'function', 1))  # declaration
        self.assertEqual(tokens[(1, 26)], (1, 'parameter', 1))
        self.assertEqual(tokens[(2, 11)], (1, 'parameter', 0))
        self.assertEqual(tokens[(5, 15)], (1, 'number', 0))
        self.assertEqual(tokens[(9, 16)], (3, 'function', 2))  # defaultLibrary
        # The block comment is one piece per line.
        self.assertEqual(tokens[(6, 0)], (10, 'comment', 0))
        self.assertEqual(tokens[(7, 0)], (13, 'comment', 0))

    def test_folding_ranges(self):
        ranges = self.client.request('textDocument/foldingRange', {'textDocument': {'uri': URI}})
        folds = {(r['startLine'], r['endLine'], r['kind']) for r in ranges}
        self.assertIn((1, 3, 'region'), folds)
        self.assertIn((6, 7, 'comment'), folds)


class GoldenScripts(unittest.TestCase):
    """Every golden script, whole and cut short, through every position-free method and through
    the position methods at every few characters: no error replies, and every range inside the
    text."""

    SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'scripts')
    STEP = 13
    MOST_PLACES = 150

    def check_range(self, lines, range_, where):
        for end in ('start', 'end'):
            line, character = range_[end]['line'], range_[end]['character']
            self.assertLess(line, len(lines), where)
            self.assertLessEqual(character, len(lines[line].encode('utf-16-le')) // 2, where)

    @staticmethod
    def lines_of(text):
        return text.replace('\r\n', '\n').replace('\r', '\n').split('\n')

    def sweep(self, client, uri, text):
        client.open(uri, text)
        lines = self.lines_of(text)
        document = {'textDocument': {'uri': uri}}
        client.request('textDocument/semanticTokens/full', document)
        client.request('textDocument/foldingRange', document)
        for symbol in client.request('textDocument/documentSymbol', document):
            self.check_range(lines, symbol['range'], uri)
        step = max(self.STEP, len(text) // self.MOST_PLACES)
        starts = list(itertools.accumulate((len(line) + 1 for line in lines), initial=0))
        for offset in range(0, len(text) + 1, step):
            line_number = bisect.bisect_right(starts, offset) - 1
            where = position_params(uri, line_number, offset - starts[line_number])
            for method in ('textDocument/hover', 'textDocument/definition', 'textDocument/signatureHelp',
                           'textDocument/prepareRename'):
                result = client.request(method, where)
                if result and 'range' in result:
                    self.check_range(lines, result['range'], (method, where))
            client.request('textDocument/references', {**where, 'context': {'includeDeclaration': True}})
        client.request('textDocument/completion', position_params(uri, len(lines) - 1, 0))

    def test_every_golden_script_whole_and_cut_short(self):
        client = LspClient(SERVER)
        client.initialize()
        paths = sorted(glob.glob(os.path.join(self.SCRIPTS, '*', '*.norv')))
        self.assertGreater(len(paths), 100)
        texts = {}
        for n, path in enumerate(paths):
            with open(path, encoding='utf-8', errors='replace') as handle:
                text = handle.read()
            texts['file:///golden/%d.norv' % n] = text
            texts['file:///golden/%d-cut.norv' % n] = text[:len(text) * 2 // 3]
        for uri, text in texts.items():
            self.sweep(client, uri, text)
        # The documents stay open, so each one's diagnostics come once its pause has passed.
        while texts:
            published = client.notification('textDocument/publishDiagnostics')['params']
            lines = self.lines_of(texts.pop(published['uri']))
            for diagnostic in published['diagnostics']:
                self.check_range(lines, diagnostic['range'], published['uri'])
        self.assertEqual(client.stop(), 0)


class RandomEdits(unittest.TestCase):
    """Random incremental edits, with characters outside the basic plane and every kind of line
    break, keep the server's copy equal to the client's: the edited document then reads exactly as
    the same text opened afresh."""

    INSERTS = ['x', ' ', '\n', '\r\n', '\r', 'é', '\U0001F600', '"', '{', '}', ';', '/*', '*/', '//', 'real q;',
               '(', ')', '\U0001F600é\r\n']

    @staticmethod
    def line_starts(text):
        starts = [0]
        for index, char in enumerate(text):
            if char == '\n' or (char == '\r' and text[index + 1:index + 2] != '\n'):
                starts.append(index + 1)
        return starts

    def random_place(self, rng, text):
        """A place between two characters, as an index and as a protocol position in UTF-16."""
        index = rng.randint(0, len(text))
        while index > 0 and text[index - 1] == '\r' and text[index:index + 1] == '\n':
            index -= 1  # not between the two characters of one line break
        starts = self.line_starts(text)
        line = bisect.bisect_right(starts, index) - 1
        return index, {'line': line, 'character': units(text[starts[line]:index], 'utf-16')}

    def test_edited_documents_read_as_their_text_opened_afresh(self):
        rng = random.Random(28)
        client = LspClient(SERVER)
        client.initialize()
        paths = sorted(glob.glob(os.path.join(GoldenScripts.SCRIPTS, '*', '*.norv')))
        for n, path in enumerate(rng.sample(paths, 25)):
            with open(path, encoding='utf-8', errors='replace') as handle:
                text = handle.read()
            edited, fresh = 'file:///edited/%d.norv' % n, 'file:///fresh/%d.norv' % n
            client.open(edited, text)
            for version in range(2, 12):
                changes = []
                for _ in range(rng.randint(1, 4)):
                    (a, start), (b, end) = sorted([self.random_place(rng, text), self.random_place(rng, text)],
                                                  key=lambda place: place[0])
                    insert = rng.choice(self.INSERTS) if rng.random() < 0.7 else ''
                    changes.append({'range': {'start': start, 'end': end}, 'text': insert})
                    text = text[:a] + insert + text[b:]
                client.notify('textDocument/didChange', {'textDocument': {'uri': edited, 'version': version},
                                                         'contentChanges': changes})
            client.open(fresh, text)
            tokens = [client.request('textDocument/semanticTokens/full', {'textDocument': {'uri': uri}})
                      for uri in (edited, fresh)]
            self.assertEqual(tokens[0], tokens[1], path)
            symbols = [client.request('textDocument/documentSymbol', {'textDocument': {'uri': uri}})
                       for uri in (edited, fresh)]
            self.assertEqual(symbols[0], symbols[1], path)
        self.assertEqual(client.stop(), 0)


if __name__ == '__main__':
    SERVER = sys.argv.pop(1)
    unittest.main()
