// The host's bridge, put into the game's page before any of the page's own scripts run. Its presence is
// how the page knows it is the desktop app. invoke(command, args) answers with the command's result, or
// fails with the command's error text.
//
// Every frame of the page can reach the message channel, but only the top frame holds the key the host
// gave this start (put there by the host just before this script, and taken away again here); the host
// answers only messages that carry it, so a frame inside the page cannot command the host.
(function () {
  'use strict';
  var key = window.__scorvaneHostKey;
  delete window.__scorvaneHostKey;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.scorvaneHost;
  if (!channel || window.top !== window || typeof key !== 'string') return;

  function invoke(command, args) {
    var message;
    try {
      message = JSON.stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(e);
    }
    return channel.postMessage(key + '\n' + message).then(
      function (text) { return JSON.parse(text); },
      function (error) { throw new Error(error && error.message !== undefined ? error.message : String(error)); });
  }

  Object.defineProperty(window, 'scorvaneHost', {
    value: Object.freeze({ invoke: invoke }),
    enumerable: false, configurable: false, writable: false,
  });
})();
