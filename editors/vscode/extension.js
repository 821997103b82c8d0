// Starts norv-lsp for Norv documents; the server speaks over its standard input and output.
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client;

function serverOptions() {
  const settings = vscode.workspace.getConfiguration("norv.server");
  const args = [];
  const hostFunctions = settings.get("hostFunctions");
  if (hostFunctions) args.push("--host-functions", hostFunctions);
  return { command: settings.get("path"), args, transport: TransportKind.stdio };
}

function activate(context) {
  client = new LanguageClient("norv", "Norv", serverOptions(), {
    documentSelector: [{ scheme: "file", language: "norv" }, { scheme: "untitled", language: "norv" }],
  });
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
