"""norv-lsp at the protocol level: lifecycle, malformed input, document sync and diagnostics.

Usage: test_protocol.py NORV_LSP [unittest arguments]"""
import json
import os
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
            time.sleep(0.02)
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

    def diagnostics_with(self, args):
        client = LspClient(SERVER, args)
        client.initialize()
        client.open(URI, self.SCRIPT)
        diagnostics = client.diagnostics(URI)['diagnostics']
        self.assertEqual(client.stop(), 0)
        return diagnostics

    def test_a_hosts_functions_are_known_to_its_scripts(self):
        host = [{'name': 'gravity', 'result': 'real', 'parameters': ['real'], 'description': 'The pull.'},
                {'name': 'print', 'result': 'void', 'parameters': ['string'], 'description': ''}]
        self.assertEqual(self.diagnostics_with(['--host-functions', self.write_host_file(json.dumps(host))]), [])
        # The runner's host has print but no gravity.
        self.assertEqual(self.diagnostics_with([])[0]['range']['start'], {'line': 1, 'character': 4})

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


if __name__ == '__main__':
    SERVER = sys.argv.pop(1)
    unittest.main()
