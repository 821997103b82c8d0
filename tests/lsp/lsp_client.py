"""A small Language Server Protocol client over pipes, for driving norv-lsp in tests."""
import json
import queue
import subprocess
import threading

TIMEOUT = 10


class ServerError(Exception):
    pass


class LspClient:
    def __init__(self, server, args=()):
        self.proc = subprocess.Popen([server, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self.messages = queue.Queue()
        self.notifications = []
        self.next_id = 1
        threading.Thread(target=self._read_loop, daemon=True).start()

    def _read_loop(self):
        stream = self.proc.stdout
        while True:
            headers = {}
            while True:
                line = stream.readline()
                if not line:
                    self.messages.put(None)
                    return
                line = line.decode('ascii').rstrip('\r\n')
                if not line:
                    break
                name, _, value = line.partition(':')
                headers[name.strip().lower()] = value.strip()
            body = stream.read(int(headers['content-length']))
            self.messages.put(json.loads(body.decode('utf-8')))

    def send_raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def send(self, message):
        body = json.dumps(message).encode('utf-8')
        self.send_raw(b'Content-Length: %d\r\n\r\n' % len(body) + body)

    def next_message(self, timeout=TIMEOUT):
        try:
            message = self.messages.get(timeout=timeout)
        except queue.Empty:
            raise ServerError('no message from the server within %s s' % timeout)
        if message is None:
            raise ServerError('the server closed its output')
        return message

    def response(self, request_id, timeout=TIMEOUT):
        """The reply to request_id; notifications met on the way are kept."""
        while True:
            message = self.next_message(timeout)
            if 'method' in message:
                self.notifications.append(message)
            elif message.get('id') == request_id:
                return message

    def request_raw(self, method, params):
        request_id = self.next_id
        self.next_id += 1
        self.send({'jsonrpc': '2.0', 'id': request_id, 'method': method, 'params': params})
        return self.response(request_id)

    def request(self, method, params):
        reply = self.request_raw(method, params)
        if 'error' in reply:
            raise ServerError('%s failed: %s' % (method, reply['error']))
        return reply['result']

    def notify(self, method, params):
        self.send({'jsonrpc': '2.0', 'method': method, 'params': params})

    def notification(self, method, timeout=TIMEOUT):
        """The next notification of this method, kept or still to come."""
        for index, message in enumerate(self.notifications):
            if message['method'] == method:
                return self.notifications.pop(index)
        while True:
            message = self.next_message(timeout)
            if message.get('method') == method:
                return message
            self.notifications.append(message)

    def initialize(self, capabilities=None):
        result = self.request('initialize', {'processId': None, 'rootUri': None,
                                             'capabilities': capabilities or {}})
        self.notify('initialized', {})
        return result

    def open(self, uri, text, version=1):
        self.notify('textDocument/didOpen', {'textDocument': {'uri': uri, 'languageId': 'norv',
                                                              'version': version, 'text': text}})

    def diagnostics(self, uri):
        while True:
            params = self.notification('textDocument/publishDiagnostics')['params']
            if params['uri'] == uri:
                return params

    def stop(self):
        """Shuts the server down and returns its exit status."""
        self.request('shutdown', None)
        self.notify('exit', None)
        return self.wait()

    def wait(self):
        try:
            status = self.proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise ServerError('the server did not exit')
        self.proc.stdin.close()
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status


def position_params(uri, line, character):
    return {'textDocument': {'uri': uri}, 'position': {'line': line, 'character': character}}
