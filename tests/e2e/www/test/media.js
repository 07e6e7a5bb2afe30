// Plays library videos the way the suite's pages do, and reports what the engine made of them:
//   __vxMedia.play({url, way, seekTo})  -> {src, crossOrigin, videoWidth, videoHeight,
//                                            played, seekedAt, duration, painted} or {error}
//   __vxMedia.read({url, how, method, headers})
//                                       -> {status, size, url} or {error}
//   __vxMedia.readBack({url, way})      -> every address and markup the page can read back of a
//                                          playing video: {texts: {what: text}, readyState}
//   __vxMedia.playing(options), __vxMedia.reading(options)
//                                       -> promises of what play and read report, for pages that
//                                          report on their own
// `way` is how the page sets the source: "markup", "property", "attribute" or "source".
(() => {
  const withTimeout = (promise, seconds, what) =>
    Promise.race([
      promise,
      new Promise((_, reject) => setTimeout(() => reject(new Error(what + ' timed out')), seconds * 1000)),
    ]);
  const once = (target, name) =>
    new Promise((resolve, reject) => {
      target.addEventListener(name, resolve, { once: true });
      target.addEventListener('error', () => reject(new Error('media error ' + (target.error && target.error.code))), { once: true });
    });

  function place(url, way) {
    const stage = document.getElementById('stage');
    stage.textContent = '';
    if (way === 'markup') {
      stage.innerHTML = '<video muted playsinline src="' + url + '"></video>';
      return stage.firstChild;
    }
    const video = document.createElement('video');
    video.muted = true;
    if (way === 'property') video.src = url;
    if (way === 'attribute') video.setAttribute('src', url);
    if (way === 'source') {
      const source = document.createElement('source');
      source.src = url;
      video.append(source);
    }
    stage.append(video);
    return video;
  }

  async function play({ url, way, seekTo }) {
    const video = place(url, way);
    if (video.readyState < 1) await withTimeout(once(video, 'loadedmetadata'), 30, 'metadata');
    await video.play();
    const started = performance.now();
    while (video.currentTime < 0.3 && performance.now() - started < 20000) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const played = video.currentTime;
    video.pause();
    video.currentTime = seekTo;
    await withTimeout(once(video, 'seeked'), 20, 'seek');
    const canvas = document.getElementById('frame');
    const context = canvas.getContext('2d');
    context.drawImage(video, 0, 0, canvas.width, canvas.height);
    let painted = 0;
    // Throws when the frame tainted the canvas.
    const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
    for (let at = 0; at < pixels.length; at += 4) painted += pixels[at] + pixels[at + 1] + pixels[at + 2];
    return {
      src: video.currentSrc,
      crossOrigin: video.crossOrigin,
      videoWidth: video.videoWidth,
      videoHeight: video.videoHeight,
      duration: video.duration,
      played,
      seekedAt: video.currentTime,
      painted,
    };
  }

  function read({ url, how, method, headers }) {
    method = method || 'GET';
    headers = headers || {};
    if (how === 'xhr') {
      return new Promise((resolve) => {
        const request = new XMLHttpRequest();
        request.open(method, url);
        for (const name of Object.keys(headers)) request.setRequestHeader(name, headers[name]);
        request.responseType = 'arraybuffer';
        request.onload = () =>
          resolve({ status: request.status, size: request.response.byteLength, url: request.responseURL });
        request.onerror = () => resolve({ error: 'xhr failed' });
        request.send();
      });
    }
    return fetch(url, { method, headers }).then(
      async (response) => ({
        status: response.status,
        size: (await response.arrayBuffer()).byteLength,
        url: response.url,
      }),
      (error) => ({ error: String(error) }),
    );
  }

  // Everything a page reads back of a video it set up `way` and that has loaded: none of it may
  // hold an address other than the suite's.
  async function readBack({ url, way }) {
    const video = place(url, way);
    if (video.readyState < 1) await withTimeout(once(video, 'loadedmetadata'), 30, 'metadata');
    const stage = document.getElementById('stage');
    const source = video.querySelector('source');
    const element = source || video;
    const clone = video.cloneNode(true);
    const copied = new DataTransfer();
    const range = document.createRange();
    range.selectNodeContents(stage);
    document.getSelection().removeAllRanges();
    document.getSelection().addRange(range);
    window.dispatchEvent(new ClipboardEvent('copy', { clipboardData: copied, cancelable: true }));
    document.getSelection().removeAllRanges();
    const answer = await fetch(url, { headers: { Range: 'bytes=0-0' } });
    const texts = {
      getAttribute: element.getAttribute('src'),
      getAttributeNS: element.getAttributeNS(null, 'src'),
      src: element.src,
      currentSrc: video.currentSrc,
      attributes: element.attributes.getNamedItem('src').value,
      attributeNode: element.getAttributeNode('src').nodeValue,
      attributeText: element.getAttributeNode('src').textContent,
      outerHTML: video.outerHTML,
      innerHTML: stage.innerHTML,
      documentHTML: document.documentElement.outerHTML,
      serialized: new XMLSerializer().serializeToString(document),
      clone: (clone.querySelector('source') || clone).getAttribute('src'),
      cloneHTML: clone.outerHTML,
      copiedHTML: copied.getData('text/html'),
      responseURL: answer.url,
      resources: performance.getEntriesByType('resource').map((entry) => entry.name).join(' '),
    };
    return { texts, readyState: video.readyState };
  }

  const report = (promise) =>
    promise.then(__vxTest.done, (error) => __vxTest.done({ error: String(error) }));
  window.__vxMedia = {
    play: (options) => report(play(options)),
    read: (options) => report(read(options)),
    readBack: (options) => report(readBack(options)),
    // The same as promises, for pages that report on their own.
    playing: play,
    reading: read,
  };
})();
